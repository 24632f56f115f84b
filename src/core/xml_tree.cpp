/*
 * Reads UTF-16 XML text into an XmlElement tree of names, attributes, text and children. ParseXml
 * resets the root and runs an XmlParser, which walks the text with a single cursor. Document skips
 * a byte order mark and prolog items. Element reads a start tag and its attributes. Content
 * gathers text, entities and CDATA into the element's text, recursing into children until the
 * matching end tag. Nesting depth and the total element count are bounded by XmlLimits, and
 * malformed input returns false. Child, TextAt and Attribute each return the first match by name.
 */
#include "core/xml_tree.h"

namespace core {

namespace {

bool IsSpace(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }
// Names are not checked at their first character, so "1a" passes, and every unit above 0x7F is
// accepted.
bool IsNameChar(char16_t c) {
    return c > 0x7F || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
           c == u'_' || c == u'-' || c == u'.' || c == u':';
}

// The code point 0x1F600 becomes 0xF600 after the subtraction, giving the pair 0xD83D (0xD800 +
// 0x3D) and 0xDE00 (0xDC00 + 0x200).
void AppendCodePoint(std::u16string& out, uint32_t cp) {
    if (cp < 0x10000) {
        out.push_back(static_cast<char16_t>(cp));
    } else {
        cp -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    }
}

class XmlParser {
public:
    // Both the text and the limits are held by reference, so they must outlive the parser;
    // ParseXml keeps them alive for its single Document call.
    XmlParser(std::u16string_view text, const XmlLimits& limits) : s_(text), limits_(limits) {}
    bool Document(XmlElement& root);

private:
    // A prefix that runs past the end of the text does not match, because substr shortens at the
    // end.
    bool StartsWith(std::u16string_view prefix) const { return s_.substr(at_, prefix.size()) == prefix; }
    void SkipSpace() {
        while (at_ < s_.size() && IsSpace(s_[at_])) ++at_;
    }
    bool SkipPast(std::u16string_view end) {
        const size_t found = s_.find(end, at_);
        // A missing terminator leaves the cursor where it was.
        if (found == std::u16string_view::npos) return false;
        at_ = found + end.size();
        return true;
    }
    bool SkipMisc();
    bool Name(std::u16string& out);
    bool Entity(std::u16string& out);
    bool Attributes(XmlElement& element);
    bool Element(XmlElement& element, size_t depth);
    bool Content(XmlElement& element, size_t depth);

    std::u16string_view s_;
    const XmlLimits& limits_;
    size_t at_ = 0;
    // This counter spans the whole document, not one subtree, so XmlLimits::elements caps the
    // total.
    size_t elements_ = 0;
};

// Declarations, processing instructions, comments and a DOCTYPE between elements.
bool XmlParser::SkipMisc() {
    for (;;) {
        SkipSpace();
        if (StartsWith(u"<?")) {
            if (!SkipPast(u"?>")) return false;
        } else if (StartsWith(u"<!--")) {
            if (!SkipPast(u"-->")) return false;
        } else if (StartsWith(u"<!DOCTYPE")) {
            if (!SkipPast(u">")) return false;
        } else {
            return true;
        }
    }
}

bool XmlParser::Name(std::u16string& out) {
    const size_t start = at_;
    while (at_ < s_.size() && IsNameChar(s_[at_])) ++at_;
    out.assign(s_.substr(start, at_ - start));
    return !out.empty();
}

// At '&': appends the character it stands for.
bool XmlParser::Entity(std::u16string& out) {
    const size_t end = s_.find(u';', at_);
    // The ';' must come within 12 units of the '&'; "&#x1F600;" spans 8.
    if (end == std::u16string_view::npos || end - at_ > 12) return false;
    const std::u16string_view name = s_.substr(at_ + 1, end - at_ - 1);
    at_ = end + 1;
    static const struct { std::u16string_view name; char16_t c; } kNamed[] = {
        {u"amp", u'&'}, {u"lt", u'<'}, {u"gt", u'>'}, {u"quot", u'"'}, {u"apos", u'\''}};
    for (const auto& named : kNamed)
        if (name == named.name) {
            out.push_back(named.c);
            return true;
        }
    // A numeric reference needs '#' plus at least one unit, and only a lowercase 'x' marks hex.
    // "&#x;" yields 0, which is refused below.
    if (name.size() < 2 || name[0] != u'#') return false;
    const bool hex = name[1] == u'x';
    uint32_t cp = 0;
    for (size_t i = hex ? 2 : 1; i < name.size(); ++i) {
        const char16_t c = name[i];
        uint32_t digit = 16;
        if (c >= u'0' && c <= u'9') digit = c - u'0';
        else if (hex && c >= u'a' && c <= u'f') digit = c - u'a' + 10;
        else if (hex && c >= u'A' && c <= u'F') digit = c - u'A' + 10;
        if (digit >= (hex ? 16u : 10u)) return false;
        cp = cp * (hex ? 16 : 10) + digit;
        // Checking after every digit keeps cp within uint32: at most 0x10FFFF * 16 + 15.
        if (cp > 0x10FFFF) return false;
    }
    // Zero and surrogate code points are refused.
    if (cp == 0 || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    AppendCodePoint(out, cp);
    return true;
}

bool XmlParser::Attributes(XmlElement& element) {
    for (;;) {
        SkipSpace();
        if (at_ >= s_.size()) return false;
        // The '>' or '/' is left in place for Element to read.
        if (s_[at_] == u'>' || s_[at_] == u'/') return true;
        std::pair<std::u16string, std::u16string> attribute;
        if (!Name(attribute.first)) return false;
        SkipSpace();
        if (at_ >= s_.size() || s_[at_] != u'=') return false;
        ++at_;
        SkipSpace();
        // Either quote mark works, and a repeated name is kept twice; Attribute returns the first.
        if (at_ >= s_.size() || (s_[at_] != u'"' && s_[at_] != u'\'')) return false;
        const char16_t quote = s_[at_++];
        while (at_ < s_.size() && s_[at_] != quote) {
            if (s_[at_] == u'<') return false;
            if (s_[at_] == u'&') {
                if (!Entity(attribute.second)) return false;
            } else {
                attribute.second.push_back(s_[at_++]);
            }
        }
        // This steps past the closing quote and fails when the value ran to the end of the text.
        if (at_++ >= s_.size()) return false;
        element.attributes.push_back(std::move(attribute));
    }
}

bool XmlParser::Content(XmlElement& element, size_t depth) {
    while (at_ < s_.size()) {
        const char16_t c = s_[at_];
        if (c == u'&') {
            if (!Entity(element.text)) return false;
        } else if (c != u'<') {
            // Every text run between children, whitespace included, goes into the same text
            // string.
            element.text.push_back(c);
            ++at_;
        } else if (StartsWith(u"</")) {
            at_ += 2;
            std::u16string name;
            // The end tag must name this element exactly.
            if (!Name(name) || name != element.name) return false;
            SkipSpace();
            return at_ < s_.size() && s_[at_++] == u'>';
        } else if (StartsWith(u"<!--")) {
            if (!SkipPast(u"-->")) return false;
        } else if (StartsWith(u"<![CDATA[")) {
            const size_t start = at_ + 9;
            if (!SkipPast(u"]]>")) return false;
            // The CDATA text starts 9 units after "<![CDATA[" and ends just before "]]>", and it
            // is appended with no entity decoding.
            element.text.append(s_.substr(start, at_ - 3 - start));
        } else if (StartsWith(u"<?")) {
            if (!SkipPast(u"?>")) return false;
        } else {
            element.children.emplace_back();
            // The child is added before it is parsed so it fills in place; a failure makes the
            // whole parse return false.
            if (!Element(element.children.back(), depth + 1)) return false;
        }
    }
    return false;  // the document ended inside the element
}

// At '<' of a start tag.
bool XmlParser::Element(XmlElement& element, size_t depth) {
    // The root is depth 0. The element count grows before the element is read, so a failed element
    // still counts.
    if (depth > limits_.depth || ++elements_ > limits_.elements) return false;
    ++at_;
    if (!Name(element.name) || !Attributes(element)) return false;
    // Attributes returned true only on '>' or '/', so at_ is in range here.
    if (s_[at_] == u'/') {
        at_ += 1;
        // A self-closing "/>" ends the element with no content.
        return at_ < s_.size() && s_[at_++] == u'>';
    }
    ++at_;  // '>'
    return Content(element, depth);
}

bool XmlParser::Document(XmlElement& root) {
    if (!s_.empty() && s_[0] == 0xFEFF) ++at_;
    // After the prolog, the first unit must open the root element.
    if (!SkipMisc() || at_ >= s_.size() || s_[at_] != u'<') return false;
    if (!Element(root, 0) || !SkipMisc()) return false;
    while (at_ < s_.size() && s_[at_] == 0) ++at_;  // padding some writers leave at the end
    // Any leftover after the root fails, including a second root element.
    return at_ == s_.size();
}

}  // namespace

const XmlElement* XmlElement::Child(std::u16string_view childName) const {
    for (const XmlElement& child : children)
        if (child.name == childName) return &child;
    return nullptr;
}

// "WINDOWS/ARCH" takes the first WINDOWS child and then its first ARCH child. A missing step gives
// empty text, and an empty path gives the element's own text.
std::u16string XmlElement::TextAt(std::u16string_view path) const {
    const XmlElement* at = this;
    while (at && !path.empty()) {
        const size_t slash = path.find(u'/');
        at = at->Child(path.substr(0, slash));
        path = slash == std::u16string_view::npos ? std::u16string_view() : path.substr(slash + 1);
    }
    return at ? at->text : std::u16string();
}

std::u16string XmlElement::Attribute(std::u16string_view attributeName) const {
    for (const auto& attribute : attributes)
        if (attribute.first == attributeName) return attribute.second;
    // An absent attribute and an empty value both return empty.
    return {};
}

bool ParseXml(std::u16string_view text, XmlElement& root, const XmlLimits& limits) {
    // When false is returned, root may still hold a partly built tree.
    root = XmlElement();
    return XmlParser(text, limits).Document(root);
}

}  // namespace core
