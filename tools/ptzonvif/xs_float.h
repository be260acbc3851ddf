// xs:float and xs:double as XML Schema writes them: an optional sign,
// digits with an optional decimal point ("1", "+0.5", "-.5", "1."), an
// optional exponent ("2.5E-3"), or one of INF, +INF, -INF and NaN. Nothing
// else: no white space (the caller trims it), no hexadecimal, no "inf" or
// "infinity" in other spellings.
#pragma once

#include <optional>
#include <string_view>

namespace ptzonvif {

// The value of a number in that grammar, nullopt for any other text. A
// magnitude beyond a double's range is an infinity, one below it a zero of
// the same sign, as the grammar's values round.
std::optional<double> parseXsFloat(std::string_view text);

} // namespace ptzonvif
