#include "config/detail/XmlReader.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xpath.h>

#include <climits>

#include "config/detail/TextValues.h"

namespace config_detail {

namespace {

struct XPathResult {
    xmlXPathObjectPtr object;
    ~XPathResult() { xmlXPathFreeObject(object); }
};

// Errors of our own constant XPaths would be programming faults; keep them off standard error.
void ignoreError(void*, xmlErrorPtr) {}

// A document type declaration is where entities (and their expansion) and external loads come
// from; the configuration has no use for one, so the parser is stopped the moment it sees one.
struct ParseGuard {
    bool sawDoctype = false;
    std::string firstError;  // the first one says where the document went wrong; later ones follow from it
    int firstErrorLine = 0;
};

void refuseDoctype(void* context, const xmlChar*, const xmlChar*, const xmlChar*) {
    auto* parser = static_cast<xmlParserCtxtPtr>(context);
    static_cast<ParseGuard*>(parser->_private)->sawDoctype = true;
    xmlStopParser(parser);
}

// libxml2's messages may span lines; the log wants one.
std::string oneLine(const char* message);

// Parser errors are collected here rather than printed: the caller logs one line of its own.
void keepFirstError(void* context, xmlErrorPtr error) {
    auto* guard = static_cast<ParseGuard*>(static_cast<xmlParserCtxtPtr>(context)->_private);
    if (error != nullptr && error->level >= XML_ERR_ERROR && guard->firstError.empty()) {
        guard->firstError = "line " + std::to_string(error->line) + ": " + oneLine(error->message);
        guard->firstErrorLine = error->line;
    }
}

std::string oneLine(const char* message) {
    std::string text;
    for (const char* c = message ? message : "unknown error"; *c != '\0'; ++c) {
        const char ch = (*c == '\n' || *c == '\r') ? ' ' : *c;
        if (!(ch == ' ' && (text.empty() || text.back() == ' '))) {
            text.push_back(ch);
        }
    }
    while (!text.empty() && text.back() == ' ') {
        text.pop_back();
    }
    return text;
}

}  // namespace

std::vector<XmlNode> XmlNode::select(const std::string& xpath) const {
    std::vector<XmlNode> nodes;
    XPathResult result{xmlXPathNodeEval(node_, reinterpret_cast<const xmlChar*>(xpath.c_str()), context_)};
    if (result.object == nullptr || result.object->type != XPATH_NODESET ||
        result.object->nodesetval == nullptr) {
        return nodes;
    }
    const xmlNodeSetPtr set = result.object->nodesetval;
    nodes.reserve(set->nodeNr);
    for (int i = 0; i < set->nodeNr; ++i) {
        nodes.push_back(XmlNode(set->nodeTab[i], context_));
    }
    return nodes;
}

std::optional<XmlNode> XmlNode::first(const std::string& xpath) const {
    std::vector<XmlNode> nodes = select(xpath);
    if (nodes.empty()) {
        return std::nullopt;
    }
    return nodes.front();
}

std::string XmlNode::GetAttributeStringValue(std::string_view name) const {
    const std::vector<XmlNode> nodes = select("./@" + std::string(name));
    if (nodes.empty()) {
        return {};
    }
    return nodes.front().text();
}

std::string XmlNode::text() const {
    xmlChar* value = xmlXPathCastNodeToString(node_);
    std::string text = value ? reinterpret_cast<const char*>(value) : "";
    xmlFree(value);
    return text;
}

std::int32_t XmlNode::GetAttrbuteIntValue(std::string_view name) const {
    return textIntValue(GetAttributeStringValue(name));
}

bool XmlNode::GetAttrbuteBoolValue(std::string_view name) const {
    std::string text = GetAttributeStringValue(name);
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return text == "YES" || text == "1";
}

std::unique_ptr<XmlDocument> XmlDocument::parse(std::string_view text, std::string& problem, int* errorLine) {
    xmlInitParser();
    if (text.size() > static_cast<std::size_t>(INT_MAX)) {
        problem = "the document is too large";
        return nullptr;
    }
    xmlParserCtxtPtr parser = xmlNewParserCtxt();
    if (parser == nullptr) {
        problem = "out of memory";
        return nullptr;
    }
    std::string reason;
    ParseGuard guard;
    parser->_private = &guard;
    parser->sax->internalSubset = refuseDoctype;
    parser->sax->serror = keepFirstError;
    // No XML_PARSE_NOENT and no XML_PARSE_DTDLOAD: entities are never substituted or fetched.
    const int options = XML_PARSE_NONET | XML_PARSE_NOBLANKS | XML_PARSE_NOCDATA;
    // The encoding is forced: the file is UTF-8 whatever its declaration says.
    xmlDocPtr doc =
        xmlCtxtReadMemory(parser, text.data(), static_cast<int>(text.size()), nullptr, "UTF-8", options);
    if (guard.sawDoctype) {
        reason = "a document type declaration is not accepted";
    } else if (doc == nullptr || xmlDocGetRootElement(doc) == nullptr) {
        reason =
            guard.firstError.empty() ? "not well-formed XML" : "not well-formed XML at " + guard.firstError;
        if (errorLine != nullptr) {
            *errorLine = guard.firstErrorLine;
        }
    }
    xmlFreeParserCtxt(parser);
    if (!reason.empty()) {
        problem = reason;
        xmlFreeDoc(doc);
        return nullptr;
    }
    xmlXPathContextPtr context = xmlXPathNewContext(doc);
    if (context == nullptr) {
        xmlFreeDoc(doc);
        problem = "out of memory";
        return nullptr;
    }
    context->error = ignoreError;
    return std::unique_ptr<XmlDocument>(new XmlDocument(doc, context));
}

XmlDocument::~XmlDocument() {
    xmlXPathFreeContext(context_);
    xmlFreeDoc(doc_);
}

XmlNode XmlDocument::root() const {
    return XmlNode(xmlDocGetRootElement(doc_), context_);
}

}  // namespace config_detail
