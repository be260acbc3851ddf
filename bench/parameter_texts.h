// Set-up texts for timing kivdll_init: a short one, texts of many ordinary
// elements, and texts made to be slow for the parameter scanner.
#pragma once

#include <cstddef>
#include <string>

namespace pwc::bench {

// One address element.
std::string shortParameterText();

// Well-formed elements, most of them not the address, up to `size` bytes.
std::string manyElementsText(std::size_t size);

// Up to `size` bytes of near misses: elements that fail only at their
// closing tag after a 64-character name and value, names that run past 64
// characters, names full of openings that each start a new attempt, long
// white space that several attempts cross, and runs of '<'. Ends with one
// good address element.
std::string slowScanText(std::size_t size);

} // namespace pwc::bench
