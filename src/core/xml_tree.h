// A small XML reader for the metadata documents the program reads (WIM
// image descriptions): elements, attributes, text, the five named entities
// and numeric references, comments, CDATA. No DTD, no namespaces. Limits on
// depth and element count keep hostile documents from exhausting memory.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace core {

struct XmlElement {
    std::u16string name;
    std::vector<std::pair<std::u16string, std::u16string>> attributes;
    std::u16string text;  // the element's own text, pieces joined
    std::vector<XmlElement> children;

    // The first child of that name, or null.
    const XmlElement* Child(std::u16string_view childName) const;
    // The text at a path of child names ("WINDOWS/EDITIONID"); empty when absent.
    std::u16string TextAt(std::u16string_view path) const;
    std::u16string Attribute(std::u16string_view attributeName) const;
};

struct XmlLimits {
    size_t depth = 32;
    size_t elements = 1u << 16;
};

// Parses one document; false when it is not well formed or past the limits.
bool ParseXml(std::u16string_view text, XmlElement& root, const XmlLimits& limits = XmlLimits());

}  // namespace core
