// What the driver tells the host about itself: the model it drives and its
// capabilities. Constant data, read by the host and never freed.
#pragma once

namespace pwc {

inline constexpr const char *modelList[] = {"Panasonic WV-CS850 old", nullptr};

inline constexpr const char capabilitiesText[] =
    "<caps><presetRange>1-64</presetRange><supports ptz='1' focus='manual'/>"
    "<parameter name='address'>1</parameter><interface><type>RS422</type>"
    "<settings>9600,8N1</settings></interface><timerInterval>1500</timerInterval></caps>";

} // namespace pwc
