#include "parameter_texts.h"

#include <array>
#include <string_view>

namespace pwc::bench {
namespace {

const std::string addressElement = "<parameter name='address'>42</parameter>";

std::string fill(std::size_t size, const std::string_view *pieces, std::size_t count)
{
    std::string text;
    text.reserve(size);
    for (std::size_t i = 0; text.size() + pieces[i % count].size() + addressElement.size() <= size;
         ++i) {
        text += pieces[i % count];
    }
    return text + addressElement;
}

} // namespace

std::string shortParameterText() { return addressElement; }

std::string manyElementsText(std::size_t size)
{
    static const std::array<std::string_view, 4> pieces = {
        "<parameter name='address'>7</parameter>\n",
        "<parameter name=\"baud\">9600</parameter>",
        "<parameter name = 'label' >north gate, camera 3</parameter>\n",
        "<group><parameter name='preset'>12</parameter></group>",
    };
    return fill(size, pieces.data(), pieces.size());
}

std::string slowScanText(std::size_t size)
{
    static const std::string name64(64, 'n');
    static const std::string value64(64, 'v');
    static const std::string nearMissClose =
        "<parameter name='" + name64 + "'>" + value64 + "</parameter";
    static const std::string nearMissValue =
        "<parameter name='" + name64 + "'>" + value64 + "v</parameter>";
    static const std::string longName = "<parameter name='" + name64 + "nn'>1</parameter>";
    // Every opening here matches up to its name, whose 64 characters run
    // over the next four openings, each of which is tried again in turn.
    static const std::string nameOfOpenings = [] {
        std::string s;
        while (s.size() < 256) {
            s += "<parameter name=";
        }
        return s;
    }();
    static const std::string openings(256, '<');
    // Four openings whose names all end at the same quote, each attempt then
    // crossing the same long run of white space before it fails.
    static const std::string sharedSpace = "<parameter name=<parameter name=<parameter "
                                           "name=<parameter name='" +
                                           std::string(256, ' ') + "x";
    static const std::array<std::string_view, 6> pieces = {
        nearMissClose, nearMissValue, longName, nameOfOpenings, openings, sharedSpace};
    return fill(size, pieces.data(), pieces.size());
}

} // namespace pwc::bench
