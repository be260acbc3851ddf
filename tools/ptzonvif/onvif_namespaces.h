// The namespaces of the messages the gateway reads and writes, each in one
// place.
#pragma once

#include <string_view>

namespace ptzonvif::ns {

// SOAP 1.2. XML compares namespaces character by character, so a change of case or a stray slash
// makes a different name.
inline constexpr std::string_view kSoapEnvelope = "http://www.w3.org/2003/05/soap-envelope";
// SOAP 1.1, which differs from 1.2 in the namespace of its Envelope; the trailing slash is part of
// the name.
inline constexpr std::string_view kSoap11Envelope = "http://schemas.xmlsoap.org/soap/envelope/";
inline constexpr std::string_view kWsse =
    "http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-secext-1.0.xsd";
// Created belongs here although it sits inside a UsernameToken of kWsse, so a lookup under kWsse
// would miss it.
inline constexpr std::string_view kWsu =
    "http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-utility-1.0.xsd";
// Not an element's namespace but a value of the Password element's Type attribute: the password
// arrives hashed with the nonce and creation time, not as text.
inline constexpr std::string_view kPasswordDigest =
    "http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-username-token-profile-1.0#PasswordDigest";
inline constexpr std::string_view kDevice = "http://www.onvif.org/ver10/device/wsdl";
inline constexpr std::string_view kMedia = "http://www.onvif.org/ver10/media/wsdl";
// PTZ is ver20 while the device and media services are ver10.
inline constexpr std::string_view kPtz = "http://www.onvif.org/ver20/ptz/wsdl";
inline constexpr std::string_view kSchema = "http://www.onvif.org/ver10/schema";
inline constexpr std::string_view kError = "http://www.onvif.org/ver10/error";
// WS-Discovery of 2005/04 builds on this edition of WS-Addressing; the 2005/08 one is a separate
// namespace and cannot stand in for it.
inline constexpr std::string_view kAddressing = "http://schemas.xmlsoap.org/ws/2004/08/addressing";
inline constexpr std::string_view kAddressing2005 = "http://www.w3.org/2005/08/addressing";
inline constexpr std::string_view kDiscovery = "http://schemas.xmlsoap.org/ws/2005/04/discovery";
inline constexpr std::string_view kNetworkVideoTransmitter =
    "http://www.onvif.org/ver10/network/wsdl";

// The generic spaces of the one PTZ node kind the gateway offers.
inline constexpr std::string_view kVelocityGenericSpace =
    "http://www.onvif.org/ver10/tptz/PanTiltSpaces/VelocityGenericSpace";
inline constexpr std::string_view kZoomVelocityGenericSpace =
    "http://www.onvif.org/ver10/tptz/ZoomSpaces/VelocityGenericSpace";
// The position and translation spaces of a calibrated camera.
inline constexpr std::string_view kPositionGenericSpace =
    "http://www.onvif.org/ver10/tptz/PanTiltSpaces/PositionGenericSpace";
inline constexpr std::string_view kZoomPositionGenericSpace =
    "http://www.onvif.org/ver10/tptz/ZoomSpaces/PositionGenericSpace";
inline constexpr std::string_view kTranslationGenericSpace =
    "http://www.onvif.org/ver10/tptz/PanTiltSpaces/TranslationGenericSpace";
// Measured against the current field of view, so the same value turns the camera less when it is
// zoomed in.
inline constexpr std::string_view kTranslationSpaceFov =
    "http://www.onvif.org/ver10/tptz/PanTiltSpaces/TranslationSpaceFov";
inline constexpr std::string_view kZoomTranslationGenericSpace =
    "http://www.onvif.org/ver10/tptz/ZoomSpaces/TranslationGenericSpace";
inline constexpr std::string_view kPanTiltSpeedSpace =
    "http://www.onvif.org/ver10/tptz/PanTiltSpaces/GenericSpeedSpace";
// Ends in ZoomGenericSpeedSpace, not GenericSpeedSpace as for pan and tilt, so neither can be
// derived from the other.
inline constexpr std::string_view kZoomSpeedSpace =
    "http://www.onvif.org/ver10/tptz/ZoomSpaces/ZoomGenericSpeedSpace";

} // namespace ptzonvif::ns
