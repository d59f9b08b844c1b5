#pragma once
// A small reader of XML documents over libxml2: elements are selected by XPath and attributes read
// by the broker configuration's three attribute rules. No network access, no document type
// declarations (so no entities and no external loads); blank text nodes are dropped and CDATA
// sections merged into text.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct _xmlDoc;
struct _xmlNode;
struct _xmlXPathContext;

namespace config_detail {

class XmlNode {
public:
    // Every node that the XPath selects with this node as the context, in document order.
    std::vector<XmlNode> select(const std::string& xpath) const;
    // The first node selected, or none.
    std::optional<XmlNode> first(const std::string& xpath) const;

    // The node's string value (an element's text, an attribute's value).
    std::string text() const;

    // The string value of the first node that "./@name" selects; the empty text when none.
    std::string GetAttributeStringValue(std::string_view name) const;
    // The decimal integer at the start of the attribute's text (see textIntValue).
    std::int32_t GetAttrbuteIntValue(std::string_view name) const;
    // True when the text, upper-cased, is "YES", or when it is "1".
    bool GetAttrbuteBoolValue(std::string_view name) const;

private:
    friend class XmlDocument;
    XmlNode(_xmlNode* node, _xmlXPathContext* context) : node_(node), context_(context) {}

    _xmlNode* node_;
    _xmlXPathContext* context_;  // owned by the document, which outlives its nodes
};

class XmlDocument {
public:
    // The parsed document, or null with a one-line reason in `problem`; a document that is not
    // well-formed also gives the line of its first error in `errorLine` (0 when unknown).
    static std::unique_ptr<XmlDocument> parse(std::string_view text, std::string& problem,
                                              int* errorLine = nullptr);
    ~XmlDocument();
    XmlDocument(const XmlDocument&) = delete;
    XmlDocument& operator=(const XmlDocument&) = delete;

    XmlNode root() const;

private:
    XmlDocument(_xmlDoc* doc, _xmlXPathContext* context) : doc_(doc), context_(context) {}

    _xmlDoc* doc_;
    _xmlXPathContext* context_;
};

}  // namespace config_detail
