// Reads application manifests for the tests: a small namespace-aware XML parser and a walk over the elements Windows reads.
#include "app_manifest.h"

#include <functional>

namespace support {

namespace {

// Turns manifest text into a tree of XmlElement, then checks that tree against nested lists of
// allowed names and namespaces while copying values into an AppManifest. Parsing is recursive
// descent over one shared offset: Document handles what surrounds the root, Element reads a start
// tag, and Content reads up to the matching end tag, calling Element again for children. A stack
// of xmlns declarations follows that recursion, so names are resolved as they are read.
// ReadAppManifest then drives Walk, whose handlers call Walk again one level down. Problems travel
// back as strings, with an empty one meaning success.
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The colon counts as a name character, so a prefixed name is read whole and split later. Bytes
// from 0x80 up let UTF-8 names through; the cast is needed because plain char may be signed.
bool IsNameChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-' || c == '.' || c == ':' || (unsigned char)c >= 0x80;
}

// Keeps at_ at or below s_.size(), which Peek relies on: std::string::compare throws when its
// start lies beyond the end. At the very end Peek simply finds no match.
class Parser {
public:
    explicit Parser(const std::string& text) : s_(text) {}

    std::string Document(XmlElement* root) {
        if (s_.compare(0, 3, "\xEF\xBB\xBF") == 0) at_ = 3;
        if (s_.compare(at_, 5, "<?xml") == 0) {
            size_t end = s_.find("?>", at_);
            if (end == std::string::npos) return "the XML declaration does not end";
            at_ = end + 2;
        }
        std::string problem = Misc();
        if (!problem.empty()) return problem;
        if (!Peek("<")) return "no root element";
        problem = Element(root);
        if (!problem.empty()) return problem;
        problem = Misc();
        if (!problem.empty()) return problem;
        return at_ == s_.size() ? "" : "text after the root element at offset " + std::to_string(at_);
    }

private:
    bool Peek(const char* what) const { return s_.compare(at_, std::char_traits<char>::length(what), what) == 0; }

    void SkipSpace() {
        while (at_ < s_.size() && IsSpace(s_[at_])) ++at_;
    }

    // Whitespace and comments between elements.
    std::string Misc() {
        for (;;) {
            SkipSpace();
            if (!Peek("<!--")) return "";
            // The search starts after the four opening characters, so the dashes of "<!--" cannot
            // also serve as part of the closing "-->".
            size_t end = s_.find("-->", at_ + 4);
            if (end == std::string::npos) return "a comment does not end";
            at_ = end + 3;
        }
    }

    // Returns an empty string, without moving, when no name character is next; callers test for
    // that.
    std::string Name() {
        size_t start = at_;
        while (at_ < s_.size() && IsNameChar(s_[at_])) ++at_;
        return s_.substr(start, at_ - start);
    }

    // Makes a single pass, so decoded output is never decoded again: "&amp;lt;" becomes "&lt;",
    // not "<". Any other ampersand, numeric references included, sets the problem, which the
    // caller must check before using the result.
    static std::string Decode(const std::string& raw, std::string* problem) {
        static const std::pair<const char*, char> entities[] = {
            {"&lt;", '<'}, {"&gt;", '>'}, {"&amp;", '&'}, {"&quot;", '"'}, {"&apos;", '\''}};
        std::string out;
        for (size_t i = 0; i < raw.size(); ++i) {
            if (raw[i] != '&') {
                out += raw[i];
                continue;
            }
            bool known = false;
            for (const auto& [name, c] : entities)
                if (raw.compare(i, std::char_traits<char>::length(name), name) == 0) {
                    out += c;
                    // One less than the entity's length, because the loop's ++i adds the last
                    // step. In "a&lt;b" the match at 1 moves i to 4, and the next round reads 'b'
                    // at 5.
                    i += std::char_traits<char>::length(name) - 1;
                    known = true;
                    break;
                }
            if (!known) *problem = "an unknown entity in \"" + raw + "\"";
        }
        return out;
    }

    // Searches from the innermost open element outwards, so a nearer declaration hides an outer
    // one with the same prefix.
    std::string Resolve(const std::string& prefix, std::string* uri) const {
        for (auto scope = scopes_.rbegin(); scope != scopes_.rend(); ++scope) {
            auto found = scope->find(prefix);
            if (found != scope->end()) {
                *uri = found->second;
                return "";
            }
        }
        // An unprefixed name with no default namespace in force is legal XML; uri keeps the value
        // it had.
        if (prefix.empty()) return "";
        return "the prefix \"" + prefix + "\" is not declared";
    }

    // Expects at_ to be on the '<' of a start tag. On success it leaves at_ just after the whole
    // element, end tag included.
    std::string Element(XmlElement* element) {
        ++at_;
        const std::string qname = Name();
        if (qname.empty()) return "an element without a name at offset " + std::to_string(at_);
        std::map<std::string, std::string> declared, attributes;
        for (;;) {
            SkipSpace();
            if (Peek("/>") || Peek(">")) break;
            const std::string attribute = Name();
            SkipSpace();
            if (attribute.empty() || !Peek("=")) return "a broken attribute in <" + qname + ">";
            ++at_;
            SkipSpace();
            if (at_ >= s_.size() || (s_[at_] != '"' && s_[at_] != '\'')) return "an unquoted value in <" + qname + ">";
            const char quote = s_[at_++];
            // Only the quote that opened the value closes it, so the other kind may appear inside.
            size_t end = s_.find(quote, at_);
            if (end == std::string::npos) return "a value without its closing quote in <" + qname + ">";
            std::string problem;
            std::string value = Decode(s_.substr(at_, end - at_), &problem);
            if (!problem.empty()) return problem;
            at_ = end + 1;
            // Declarations and ordinary attributes go to separate maps, so xmlns:a and a do not
            // count as duplicates of each other.
            std::map<std::string, std::string>& into =
                attribute == "xmlns" || attribute.compare(0, 6, "xmlns:") == 0 ? declared : attributes;
            // The default namespace is stored under an empty prefix and "xmlns:a" under "a", the
            // forms Resolve looks up. Ordinary attributes keep their prefix in the key.
            const std::string key = attribute == "xmlns" ? "" : &into == &declared ? attribute.substr(6) : attribute;
            if (into.count(key)) return "the attribute " + attribute + " is given twice in <" + qname + ">";
            into[key] = value;
        }
        // Pushed before the element's own name is resolved, because a declaration also applies to
        // the tag that carries it. No return may come between this and pop_back, or the scopes
        // would no longer match the open elements.
        scopes_.push_back(declared);
        const size_t colon = qname.find(':');
        element->name = colon == std::string::npos ? qname : qname.substr(colon + 1);
        std::string problem = Resolve(colon == std::string::npos ? "" : qname.substr(0, colon), &element->ns);
        element->attributes = attributes;
        if (problem.empty() && Peek("/>")) {
            at_ += 2;
        } else if (problem.empty()) {
            // The attribute loop stops only at "/>" or ">", so here the single '>' is what gets
            // skipped.
            ++at_;
            problem = Content(qname, element);
        }
        scopes_.pop_back();
        return problem;
    }

    std::string Content(const std::string& qname, XmlElement* element) {
        std::string text;
        for (;;) {
            if (at_ >= s_.size()) return "<" + qname + "> does not end";
            // The end tag and comment tests must precede the plain "<" test, which would match
            // them too and send them to Element.
            if (Peek("</")) {
                at_ += 2;
                if (Name() != qname) return "<" + qname + "> ends with another name";
                SkipSpace();
                if (!Peek(">")) return "a broken end tag of <" + qname + ">";
                ++at_;
                break;
            }
            if (Peek("<!--")) {
                std::string problem = Misc();
                if (!problem.empty()) return problem;
                continue;
            }
            if (Peek("<")) {
                element->children.emplace_back();
                // The pointer into the vector stays valid during the recursion, since that call
                // adds only to the child's own children.
                std::string problem = Element(&element->children.back());
                if (!problem.empty()) return problem;
                continue;
            }
            size_t end = s_.find('<', at_);
            // Unclosed text runs to the end of the input, and the next round then reports that the
            // element does not end.
            if (end == std::string::npos) end = s_.size();
            text += s_.substr(at_, end - at_);
            at_ = end;
        }
        std::string problem;
        std::string decoded = Decode(text, &problem);
        size_t begin = decoded.find_first_not_of(" \t\r\n");
        size_t last = decoded.find_last_not_of(" \t\r\n");
        // Text from around child elements is joined before this trim. For "  true\n" begin is 2
        // and last is 5, so four characters, "true", are kept.
        element->text = begin == std::string::npos ? "" : decoded.substr(begin, last - begin + 1);
        return problem;
    }

    // A reference, not a copy: the text must outlive the parser.
    const std::string& s_;
    size_t at_ = 0;
    // One map from prefix to URI for each open element, innermost last.
    std::vector<std::map<std::string, std::string>> scopes_;
};

const char kAsmV1[] = "urn:schemas-microsoft-com:asm.v1";
const char kAsmV2[] = "urn:schemas-microsoft-com:asm.v2";
const char kAsmV3[] = "urn:schemas-microsoft-com:asm.v3";
const char kCompatibility[] = "urn:schemas-microsoft-com:compatibility.v1";
const char kWindowsSettings2005[] = "http://schemas.microsoft.com/SMI/2005/WindowsSettings";

std::string Where(const XmlElement& e) { return "{" + e.ns + "}" + e.name; }

// Walks the children of parent: each must be one of the names handled, in the namespaces
// allowed for it; the handler reads it. Empty on success.
using Handler = std::function<std::string(const XmlElement&)>;
struct Expected {
    const char* name;
    std::vector<const char*> namespaces;
    Handler read;
};
// Goes through the children in document order and stops at the first problem. A handler runs only
// once both name and namespace fit. Repeated children are read again, and an expected name that
// does not occur is not reported here.
std::string Walk(const XmlElement& parent, const std::vector<Expected>& expected) {
    for (const XmlElement& child : parent.children) {
        const Expected* match = nullptr;
        // There is no break, so the last entry with a matching name would win; names must be
        // unique within a list.
        for (const Expected& e : expected)
            if (child.name == e.name) match = &e;
        if (!match) return Where(child) + " is not expected in " + Where(parent);
        bool inNamespace = false;
        for (const char* ns : match->namespaces) inNamespace |= child.ns == ns;
        if (!inNamespace) return Where(child) + " is in the wrong namespace";
        std::string problem = match->read(child);
        if (!problem.empty()) return problem;
    }
    return "";
}

std::string Attribute(const XmlElement& e, const char* name, std::string* value) {
    auto found = e.attributes.find(name);
    if (found == e.attributes.end()) return Where(e) + " has no " + name;
    *value = found->second;
    return "";
}

}  // namespace

std::string ParseXml(const std::string& text, XmlElement* root) { return Parser(text).Document(root); }

// Fills the manifest as it goes, so after a failure it may hold the values read before the
// problem.
std::string ReadAppManifest(const std::vector<uint8_t>& bytes, AppManifest* m) {
    const std::string text(bytes.begin(), bytes.end());
    if (text.compare(0, 5, "<?xml") == 0) {
        const std::string declaration = text.substr(0, text.find("?>"));
        size_t at = declaration.find("encoding=");
        if (at != std::string::npos && at + 10 < declaration.size()) {
            const char quote = declaration[at + 9];
            // "encoding=" has nine characters, so the quote is at at + 9 and the value starts at
            // at + 10. With at 20 and the closing quote at 35, the length is 35 - 20 - 10 = 5, as
            // for "UTF-8". The name is only recorded; the bytes are not converted.
            m->encoding = declaration.substr(at + 10, declaration.find(quote, at + 10) - at - 10);
        }
    }
    XmlElement root;
    std::string problem = ParseXml(text, &root);
    if (!problem.empty()) return problem;
    // Walk checks children only, so the root needs its own test.
    if (root.ns != kAsmV1 || root.name != "assembly") return "the root is " + Where(root);
    std::string version;
    if (!(problem = Attribute(root, "manifestVersion", &version)).empty()) return problem;
    if (version != "1.0") return "manifestVersion is " + version;
    // Declared outside the handlers so that it spans the whole manifest: a second level is caught
    // even under another trustInfo.
    bool level = false;
    const std::vector<const char*> trust = {kAsmV2, kAsmV3};
    // The handlers are defined innermost first, because each outer one names the one below it.
    // They capture locals by reference, which is sound because the final Walk runs before this
    // function returns.
    auto privileges = [&](const XmlElement& e) {
        return Walk(e, {{"requestedExecutionLevel", trust, [&](const XmlElement& r) {
                             if (level) return std::string("a second requestedExecutionLevel");
                             level = true;
                             std::string problem = Attribute(r, "level", &m->executionLevel);
                             return problem.empty() ? Attribute(r, "uiAccess", &m->uiAccess) : problem;
                         }}});
    };
    auto security = [&](const XmlElement& e) { return Walk(e, {{"requestedPrivileges", trust, privileges}}); };
    auto compatibility = [&](const XmlElement& e) {
        return Walk(e, {{"application", {kCompatibility}, [&](const XmlElement& a) {
                             return Walk(a, {{"supportedOS", {kCompatibility}, [&](const XmlElement& os) {
                                                  // The entry is added before its Id is read, so a
                                                  // supportedOS without one leaves an empty entry
                                                  // behind along with the error.
                                                  m->supportedOs.emplace_back();
                                                  return Attribute(os, "Id", &m->supportedOs.back());
                                              }}});
                         }}});
    };
    auto settings = [&](const XmlElement& e) {
        return Walk(e, {{"dpiAware", {kWindowsSettings2005}, [&](const XmlElement& d) {
                             m->dpiAware = d.text;
                             return std::string();
                         }}});
    };
    auto dependency = [&](const XmlElement& e) {
        return Walk(e, {{"dependentAssembly", {kAsmV1}, [&](const XmlElement& d) {
                             return Walk(d, {{"assemblyIdentity", {kAsmV1}, [&](const XmlElement& id) {
                                                  m->dependencies.push_back(id.attributes);
                                                  return std::string();
                                              }}});
                         }}});
    };
    // Walk does not look at order, so position is checked beforehand. This also rejects a second
    // assemblyIdentity directly under the root; those inside dependentAssembly are not affected.
    for (size_t i = 0; i < root.children.size(); ++i)
        if (root.children[i].name == "assemblyIdentity" && i != 0)
            return "the assembly's own assemblyIdentity is not its first element";
    return Walk(root, {
                          {"assemblyIdentity", {kAsmV1}, [&](const XmlElement& e) {
                               m->identity = e.attributes;
                               return std::string();
                           }},
                          {"trustInfo", trust, [&](const XmlElement& e) { return Walk(e, {{"security", trust, security}}); }},
                          {"compatibility", {kCompatibility}, compatibility},
                          {"application", {kAsmV3},
                           [&](const XmlElement& e) { return Walk(e, {{"windowsSettings", {kAsmV3}, settings}}); }},
                          {"dependency", {kAsmV1}, dependency},
                      });
}

}  // namespace support
