#include "position_xml.h"

#include <cstdio>

#include "onvif_namespaces.h"
#include "position_spaces.h"
#include "soap_writer.h"

namespace ptzonvif {
namespace {

std::string number(double v)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", v == 0.0 ? 0.0 : v); // no "-0"
    return text;
}

std::string range(std::string_view element, double min, double max)
{
    return "<tt:" + std::string(element) + "><tt:Min>" + number(min) + "</tt:Min><tt:Max>" +
           number(max) + "</tt:Max></tt:" + std::string(element) + ">";
}

std::string space2d(std::string_view element, std::string_view uri)
{
    return "<tt:" + std::string(element) + "><tt:URI>" + std::string(uri) + "</tt:URI>" +
           range("XRange", -1, 1) + range("YRange", -1, 1) + "</tt:" + std::string(element) + ">";
}

std::string space1d(std::string_view element, std::string_view uri, double min, double max)
{
    return "<tt:" + std::string(element) + "><tt:URI>" + std::string(uri) + "</tt:URI>" +
           range("XRange", min, max) + "</tt:" + std::string(element) + ">";
}

} // namespace

std::string positionSpacesXml()
{
    return space2d("AbsolutePanTiltPositionSpace", ns::kPositionGenericSpace) +
           space1d("AbsoluteZoomPositionSpace", ns::kZoomPositionGenericSpace, 0, 1) +
           space2d("RelativePanTiltTranslationSpace", ns::kTranslationGenericSpace) +
           space2d("RelativePanTiltTranslationSpace", ns::kTranslationSpaceFov) +
           space1d("RelativeZoomTranslationSpace", ns::kZoomTranslationGenericSpace, -1, 1);
}

std::string positionVectorXml(const ptztools::CameraCalibration &c, const ptztools::Position &p)
{
    const GenericPosition g = toGeneric(c, p);
    return "<tt:PanTilt x=\"" + number(g.x) + "\" y=\"" + number(g.y) + "\" space=\"" +
           std::string(ns::kPositionGenericSpace) + "\"/><tt:Zoom x=\"" + number(g.zoom) +
           "\" space=\"" + std::string(ns::kZoomPositionGenericSpace) + "\"/>";
}

std::string presetsXml(const ptztools::CameraCalibration &c,
                       const std::map<int32_t, PresetPlace> &presets)
{
    std::string out;
    for (const auto &[token, preset] : presets)
        out += "<tptz:Preset token=\"" + std::to_string(token) + "\"><tt:Name>" +
               xmlEscape(preset.name) + "</tt:Name><tt:PTZPosition>" +
               positionVectorXml(c, preset.position) + "</tt:PTZPosition></tptz:Preset>";
    return out;
}

std::string defaultPositionSpacesXml()
{
    return "<tt:DefaultAbsolutePantTiltPositionSpace>" + std::string(ns::kPositionGenericSpace) +
           "</tt:DefaultAbsolutePantTiltPositionSpace><tt:DefaultAbsoluteZoomPositionSpace>" +
           std::string(ns::kZoomPositionGenericSpace) +
           "</tt:DefaultAbsoluteZoomPositionSpace><tt:DefaultRelativePanTiltTranslationSpace>" +
           std::string(ns::kTranslationGenericSpace) +
           "</tt:DefaultRelativePanTiltTranslationSpace><tt:DefaultRelativeZoomTranslationSpace>" +
           std::string(ns::kZoomTranslationGenericSpace) +
           "</tt:DefaultRelativeZoomTranslationSpace>";
}

} // namespace ptzonvif
