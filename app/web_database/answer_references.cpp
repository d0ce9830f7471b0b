#include "mfc/precompiled.h"

#include "web_database/answer_references.h"

#include <stdsoap2.h>

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace {

// An attribute of a start tag: its name, and its whole text from the name to the closing quote.
struct ReferenceAttribute {
    std::size_t begin = 0;
    std::size_t nameEnd = 0;
    std::size_t end = 0;
};

// An element as the decoder reads it: its start tag, its content and its end tag, its first child
// and the next of its siblings, and what names it or what it names.
struct ReferenceElement {
    std::size_t tagBegin = 0;
    std::size_t nameEnd = 0;
    std::size_t tagEnd = 0;     // after the start tag
    std::size_t contentEnd = 0; // at the end tag
    std::size_t end = 0;        // after the end tag
    std::size_t firstAttribute = 0;
    std::size_t attributes = 0;
    int firstChild = -1;
    int nextSibling = -1;
    bool empty = false;
    bool identified = false;
    bool referred = false;    // some reference names it
    bool independent = false; // beside the answer's result in the body, not inside it
    int reference = -1;       // the attribute that names another's value
    std::string_view named;
};

bool ReferenceBlank(char c) {
    return static_cast<unsigned char>(c) <= ' ';
}

// The attribute's local name, as the decoder takes id, href and ref whatever their prefix.
std::string_view ReferenceLocalName(std::string_view name) {
    const std::size_t colon = name.rfind(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

class ReferenceSettler {
public:
    ReferenceSettler(std::string_view text, std::size_t mostCopiedBytes)
        : text_(text), mostCopiedBytes_(mostCopiedBytes) {}

    SettledAnswer Settle() {
        Parse();
        if (!referring_) {
            result_.answer.assign(text_);
            return std::move(result_);
        }
        result_.answer.reserve(text_.size());
        Emit();
        if (result_.error != 0) result_.answer.clear();
        return std::move(result_);
    }

private:
    struct Frame {
        int element; // whose content is written; -1 for the whole answer
        std::size_t at;
        int child;   // the next child to meet
        int closing; // whose end tag ends it
        bool copy;
    };

    std::string_view Name(const ReferenceElement& element) const {
        return text_.substr(element.tagBegin + 1, element.nameEnd - element.tagBegin - 1);
    }
    std::string_view AttributeName(const ReferenceAttribute& attribute) const {
        return text_.substr(attribute.begin, attribute.nameEnd - attribute.begin);
    }
    std::size_t SkipBlanks(std::size_t at) const {
        while (at < text_.size() && ReferenceBlank(text_[at]))
            ++at;
        return at;
    }

    // A start tag from its "<", as the guard accepted it: every attribute has a quoted value.
    std::size_t ParseStartTag(std::size_t at, ReferenceElement& element) {
        const std::size_t size = text_.size();
        std::size_t i = SkipBlanks(at + 1);
        element.tagBegin = i - 1;
        while (i < size && !ReferenceBlank(text_[i]) && text_[i] != '>' && text_[i] != '/')
            ++i;
        element.nameEnd = i;
        element.firstAttribute = attributes_.size();
        for (;;) {
            i = SkipBlanks(i);
            if (i >= size) {
                element.empty = true;
                return size;
            }
            if (text_[i] == '>') return i + 1;
            if (text_[i] == '/') {
                // The decoder takes the next byte but a blank for the tag's end.
                element.empty = true;
                i = SkipBlanks(i + 1);
                return i < size ? i + 1 : size;
            }
            ReferenceAttribute attribute;
            attribute.begin = i;
            while (i < size && text_[i] != '=' && !ReferenceBlank(text_[i]) && text_[i] != '>' &&
                   text_[i] != '/')
                ++i;
            attribute.nameEnd = i;
            i = SkipBlanks(i);
            if (i < size && text_[i] == '=') i = SkipBlanks(i + 1);
            std::string_view value;
            if (i < size && (text_[i] == '"' || text_[i] == '\'')) {
                const std::size_t close = text_.find(text_[i], i + 1);
                const std::size_t valueEnd = close == std::string_view::npos ? size : close;
                value = text_.substr(i + 1, valueEnd - i - 1);
                i = valueEnd < size ? valueEnd + 1 : size;
            } else if (attribute.nameEnd == attribute.begin) {
                ++i; // not markup the guard lets through: stepped over
            }
            attribute.end = i;
            const std::string_view local = ReferenceLocalName(AttributeName(attribute));
            if (local == "id") {
                element.identified = true;
                if (element.named.empty()) element.named = value;
            } else if ((local == "href" && !value.empty() && value.front() == '#') || local == "ref") {
                element.reference = static_cast<int>(attributes_.size());
                element.named = !value.empty() && value.front() == '#' ? value.substr(1) : value;
            }
            attributes_.push_back(attribute);
            ++element.attributes;
        }
    }

    void Link(int parent, int child) {
        int& last = parent < 0 ? lastTopLevel_ : lastChild_[static_cast<std::size_t>(parent)];
        if (last < 0) {
            if (parent < 0)
                firstTopLevel_ = child;
            else
                elements_[static_cast<std::size_t>(parent)].firstChild = child;
        } else {
            elements_[static_cast<std::size_t>(last)].nextSibling = child;
        }
        last = child;
    }

    void Parse() {
        const std::size_t size = text_.size();
        std::vector<int> open;
        std::size_t at = 0;
        while (at < size) {
            const std::size_t lt = text_.find('<', at);
            if (lt == std::string_view::npos || lt + 1 >= size) break;
            if (text_[lt + 1] == '?') {
                const std::size_t close = text_.find("?>", lt + 2);
                at = close == std::string_view::npos ? size : close + 2;
                continue;
            }
            if (text_[lt + 1] == '/') {
                const std::size_t close = text_.find('>', lt + 2);
                at = close == std::string_view::npos ? size : close + 1;
                if (!open.empty()) {
                    ReferenceElement& element = elements_[static_cast<std::size_t>(open.back())];
                    element.contentEnd = lt;
                    element.end = at;
                    open.pop_back();
                }
                continue;
            }
            ReferenceElement element;
            at = ParseStartTag(lt, element);
            element.tagEnd = at;
            element.contentEnd = element.end = element.empty ? at : size;
            const int index = static_cast<int>(elements_.size());
            if (element.reference >= 0) {
                referring_ = true;
            } else if (element.identified && !element.named.empty()) {
                ids_.emplace(element.named, index); // the first of an id, as the decoder's table
            }
            const bool content = !element.empty;
            // The envelope, its body, and after the body's first element the values it refers to.
            const int parent = open.empty() ? -1 : open.back();
            element.independent =
                open.size() == 2 &&
                ReferenceLocalName(Name(elements_[static_cast<std::size_t>(open[0])])) == "Envelope" &&
                ReferenceLocalName(Name(elements_[static_cast<std::size_t>(parent)])) == "Body" &&
                elements_[static_cast<std::size_t>(parent)].firstChild >= 0;
            elements_.push_back(element);
            lastChild_.push_back(-1);
            Link(parent, index);
            if (content) open.push_back(index);
        }
        for (const ReferenceElement& element : elements_) {
            if (element.reference < 0) continue;
            if (const auto found = ids_.find(element.named); found != ids_.end())
                elements_[static_cast<std::size_t>(found->second)].referred = true;
        }
    }

    bool Write(std::string_view bytes, bool copy) {
        if (result_.error != 0) return false;
        if (copy) {
            result_.copiedBytes += bytes.size();
            if (result_.copiedBytes > mostCopiedBytes_) {
                Refuse(SOAP_EOM,
                       "reading it would take more than " + std::to_string(mostCopiedBytes_ >> 20) + " MB");
                return false;
            }
        }
        result_.answer.append(bytes);
        return true;
    }

    void Refuse(int error, std::string reason) {
        if (result_.error != 0) return;
        result_.error = error;
        result_.reason = std::move(reason);
    }

    // A start tag written anew: the element's name and attributes but those left out, the value's
    // attributes it lacks, and the tag's end.
    void WriteStartTag(const ReferenceElement& element, const ReferenceElement* value, std::string_view end,
                       bool copy = true) {
        Write("<", copy);
        Write(Name(element), copy);
        const auto own = [&](std::size_t index) { return attributes_[element.firstAttribute + index]; };
        for (std::size_t index = 0; index < element.attributes; ++index) {
            const ReferenceAttribute attribute = own(index);
            if (static_cast<int>(element.firstAttribute + index) == element.reference ||
                ReferenceLocalName(AttributeName(attribute)) == "id")
                continue;
            Write(" ", copy);
            Write(text_.substr(attribute.begin, attribute.end - attribute.begin), copy);
        }
        if (value != nullptr) {
            for (std::size_t index = 0; index < value->attributes; ++index) {
                const ReferenceAttribute& attribute = attributes_[value->firstAttribute + index];
                const std::string_view name = AttributeName(attribute);
                if (ReferenceLocalName(name) == "id") continue;
                bool held = false;
                for (std::size_t mine = 0; mine < element.attributes && !held; ++mine)
                    held = AttributeName(own(mine)) == name;
                if (held) continue;
                Write(" ", true);
                Write(text_.substr(attribute.begin, attribute.end - attribute.begin), true);
            }
        }
        Write(end, copy);
    }

    // Opens `child`, met in `frame`'s content: a reference becomes a copy of its value.
    void Open(Frame frame, int child, std::vector<Frame>& frames) {
        const ReferenceElement& element = elements_[static_cast<std::size_t>(child)];
        if (element.reference >= 0) {
            const auto found = ids_.find(element.named);
            if (found == ids_.end()) {
                Refuse(SOAP_MISSING_ID, "a reference names no value the answer holds");
                return;
            }
            const int target = found->second;
            if (expanding_[static_cast<std::size_t>(target)]) {
                Refuse(SOAP_OCCURS, "a value holds a reference to itself");
                return;
            }
            const ReferenceElement& value = elements_[static_cast<std::size_t>(target)];
            ++result_.references;
            WriteStartTag(element, &value, ">");
            expanding_[static_cast<std::size_t>(target)] = true;
            frames.push_back(Frame{target, value.tagEnd, value.firstChild, child, true});
            return;
        }
        // A value referred to and copied where it is, once read on its own beside the result, is not
        // read again; one inside the result stays, without its id, as the copies go without theirs.
        if (!frame.copy && element.referred && element.independent) return;
        if (element.identified && (frame.copy || element.referred))
            WriteStartTag(element, nullptr, element.empty ? "/>" : ">", frame.copy);
        else
            Write(text_.substr(element.tagBegin, element.tagEnd - element.tagBegin), frame.copy);
        if (!element.empty)
            frames.push_back(Frame{child, element.tagEnd, element.firstChild, child, frame.copy});
    }

    // The answer written again, an element at a time, with no recursion: nesting is as deep as the
    // answer makes it.
    void Emit() {
        expanding_.assign(elements_.size(), false);
        std::vector<Frame> frames{Frame{-1, 0, firstTopLevel_, -1, false}};
        while (!frames.empty() && result_.error == 0) {
            Frame& frame = frames.back();
            if (frame.child >= 0) {
                const int index = frame.child;
                const ReferenceElement& child = elements_[static_cast<std::size_t>(index)];
                Write(text_.substr(frame.at, child.tagBegin - frame.at), frame.copy);
                frame.at = child.end;
                frame.child = child.nextSibling;
                const Frame opened = frame; // `frame` moves as frames grow
                Open(opened, index, frames);
                continue;
            }
            const Frame done = frame;
            frames.pop_back();
            if (done.element < 0) {
                Write(text_.substr(done.at), false);
                continue;
            }
            const ReferenceElement& element = elements_[static_cast<std::size_t>(done.element)];
            Write(text_.substr(done.at, element.contentEnd - done.at), done.copy);
            if (done.closing == done.element) {
                Write(text_.substr(element.contentEnd, element.end - element.contentEnd), done.copy);
            } else {
                Write("</", true);
                Write(Name(elements_[static_cast<std::size_t>(done.closing)]), true);
                Write(">", true);
                expanding_[static_cast<std::size_t>(done.element)] = false;
            }
        }
    }

    std::string_view text_;
    std::size_t mostCopiedBytes_;
    std::vector<ReferenceElement> elements_;
    std::vector<ReferenceAttribute> attributes_;
    std::vector<int> lastChild_;
    int firstTopLevel_ = -1;
    int lastTopLevel_ = -1;
    bool referring_ = false;
    std::unordered_map<std::string_view, int> ids_;
    std::vector<bool> expanding_;
    SettledAnswer result_;
};

} // namespace

SettledAnswer SettleAnswerReferences(std::string_view answer, std::size_t mostCopiedBytes) {
    return ReferenceSettler(answer, mostCopiedBytes).Settle();
}
