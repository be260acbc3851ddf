#include "rfc2217_codec.h"

namespace ptztools::telnet {
namespace {

constexpr char byte(unsigned char value) { return static_cast<char>(value); }

std::string command(unsigned char verb, unsigned char option)
{
    return {byte(kIac), byte(verb), byte(option)};
}

bool weDo(unsigned char option) { return option == kComPort || option == kBinary; }
bool theyMayDo(unsigned char option) { return option == kBinary || option == kSuppressGoAhead; }

std::uint32_t bigEndian(std::string_view bytes)
{
    std::uint32_t value = 0;
    for (char c : bytes)
        value = (value << 8) | static_cast<unsigned char>(c);
    return value;
}

} // namespace

std::string escapeData(std::string_view data)
{
    std::string out;
    out.reserve(data.size());
    for (char c : data) {
        out += c;
        if (static_cast<unsigned char>(c) == kIac)
            out += c;
    }
    return out;
}

std::string comPortCommand(unsigned char commandCode, std::string_view value)
{
    return std::string{byte(kIac), byte(kSb), byte(kComPort), byte(commandCode)} +
           escapeData(value) + std::string{byte(kIac), byte(kSe)};
}

std::string lineSettingsCommands(const LineSettings &s)
{
    const auto baud = static_cast<std::uint32_t>(s.baud);
    const std::string baudValue{
        byte(static_cast<unsigned char>(baud >> 24)), byte(static_cast<unsigned char>(baud >> 16)),
        byte(static_cast<unsigned char>(baud >> 8)), byte(static_cast<unsigned char>(baud))};
    const unsigned char parity = s.parity == 'O'   ? kParityOdd
                                 : s.parity == 'E' ? kParityEven
                                                   : kParityNone;
    return comPortCommand(kSetBaudRate, baudValue) +
           comPortCommand(kSetDataSize,
                          std::string(1, byte(static_cast<unsigned char>(s.dataBits)))) +
           comPortCommand(kSetParity, std::string(1, byte(parity))) +
           comPortCommand(kSetStopSize,
                          std::string(1, byte(static_cast<unsigned char>(s.stopBits)))) +
           comPortCommand(kSetControl, std::string(1, byte(kControlNoFlowControl)));
}

std::string ComPortClient::greeting()
{
    oursAsked_[kComPort] = true;
    oursAsked_[kBinary] = true;
    theirsAsked_[kBinary] = true;
    return command(kWill, kComPort) + command(kWill, kBinary) + command(kDo, kBinary);
}

std::string ComPortClient::frame(std::string_view data) const
{
    std::string escaped = escapeData(data);
    if (ours_.contains(kBinary) && ours_.at(kBinary))
        return escaped;
    // Outside binary mode a CR is followed by NUL, so that it stays a CR.
    std::string out;
    for (char c : escaped) {
        out += c;
        if (c == '\r')
            out += '\0';
    }
    return out;
}

// One option command from the server, answered so that no loop of answers
// can start: an option already in the asked-for state gets no answer.
void ComPortClient::option(unsigned char verb, unsigned char opt, std::string &reply)
{
    if (verb == kDo || verb == kDont) {
        const bool wanted = verb == kDo && weDo(opt);
        const bool asked = oursAsked_[opt];
        oursAsked_[opt] = false;
        if (opt == kComPort) {
            comPortAccepted_ = verb == kDo;
            comPortRefused_ = verb == kDont;
        }
        if (ours_[opt] == wanted && (wanted || verb == kDont))
            return;
        if (verb == kDo && !weDo(opt)) {
            reply += command(kWont, opt);
            return;
        }
        ours_[opt] = wanted;
        if (!asked)
            reply += command(wanted ? kWill : kWont, opt);
        if (wanted && opt == kComPort)
            reply += lineSettingsCommands(settings_);
        return;
    }
    // WILL or WONT: the server's side of an option.
    const bool wanted = verb == kWill && theyMayDo(opt);
    const bool asked = theirsAsked_[opt];
    theirsAsked_[opt] = false;
    if (theirs_[opt] == wanted && (wanted || verb == kWont))
        return;
    if (verb == kWill && !theyMayDo(opt)) {
        reply += command(kDont, opt);
        return;
    }
    theirs_[opt] = wanted;
    if (!asked)
        reply += command(wanted ? kDo : kDont, opt);
}

void ComPortClient::subnegotiation(std::string &reply)
{
    if (sub_.size() < 2 || static_cast<unsigned char>(sub_[0]) != kComPort)
        return;
    const auto code = static_cast<unsigned char>(sub_[1]);
    const std::string_view value = std::string_view(sub_).substr(2);
    if (code < kServerOffset)
        return; // not an answer of the server
    switch (code - kServerOffset) {
    case kSignature:
        if (value.empty()) // the server asks who we are
            reply += comPortCommand(kSignature, "ptztools");
        break;
    case kSetBaudRate:
        if (value.size() == 4)
            serverLine_.baud = bigEndian(value);
        break;
    case kSetDataSize:
        if (value.size() == 1)
            serverLine_.dataBits = static_cast<unsigned char>(value[0]);
        break;
    case kSetParity:
        if (value.size() == 1)
            serverLine_.parity = static_cast<unsigned char>(value[0]);
        break;
    case kSetStopSize:
        if (value.size() == 1)
            serverLine_.stopBits = static_cast<unsigned char>(value[0]);
        break;
    case kSetControl:
        if (value.size() == 1)
            serverLine_.control = static_cast<unsigned char>(value[0]);
        break;
    default:
        break; // line and modem state notices: nothing to do
    }
}

ComPortClient::Output ComPortClient::feed(std::string_view bytes)
{
    Output out;
    const bool binaryIn = theirs_.contains(kBinary) && theirs_.at(kBinary);
    for (char c : bytes) {
        const auto u = static_cast<unsigned char>(c);
        switch (state_) {
        case State::Data:
            if (u == kIac) {
                state_ = State::Iac;
            } else if (c == '\0' && previousWasCr_ && !binaryIn) {
                previousWasCr_ = false; // CR NUL is a CR
            } else {
                out.data += c;
                previousWasCr_ = c == '\r';
            }
            break;
        case State::Iac:
            if (u == kIac) {
                out.data += c;
                previousWasCr_ = false;
                state_ = State::Data;
            } else if (u == kWill || u == kWont || u == kDo || u == kDont) {
                verb_ = u;
                state_ = State::Option;
            } else if (u == kSb) {
                sub_.clear();
                state_ = State::Sub;
            } else {
                state_ = State::Data; // NOP, go-ahead and the like
            }
            break;
        case State::Option:
            option(verb_, u, out.reply);
            state_ = State::Data;
            break;
        case State::Sub:
            if (u == kIac)
                state_ = State::SubIac;
            else
                sub_ += c;
            break;
        case State::SubIac:
            if (u == kIac) {
                sub_ += c;
                state_ = State::Sub;
            } else {
                if (u == kSe)
                    subnegotiation(out.reply);
                state_ = State::Data;
            }
            break;
        }
    }
    return out;
}

} // namespace ptztools::telnet
