#include "mfc/precompiled.h"

#include "web_database/answer_guard.h"

#include "web_database/answer_references.h"
#include "web_database/soap/decoding_budget.h"

#include <stdsoap2.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <utility>

namespace {

constexpr const char* kAnswerLessThanInTag = "a tag holds a \"<\"";
constexpr const char* kAnswerMalformedReference = "it holds a malformed character or entity reference";
constexpr const char* kAnswerMalformedArraySize = "an array's declared size is malformed";
constexpr const char* kAnswerAttributeWithoutValue = "an attribute has no value";
constexpr const char* kAnswerMalformedUtf8 = "it holds bytes that are not UTF-8";
constexpr const char* kAnswerForbiddenCharacter = "it holds a character XML does not allow";
constexpr const char* kAnswerReferenceAcrossBuffer =
    "a character reference crosses the end of the decoder's buffer for an attribute value";

// Where the decoder reads an element's and an attribute's name.
static_assert(sizeof(soap::tag) - 1 == kMaxAnswerElementNameBytes);
static_assert(sizeof(soap::tmpbuf) - 1 == kMaxAnswerAttributeNameBytes);
static_assert(SOAP_BLKLEN == kAnswerAttributeValueBufferBytes);

bool AnswerDigit(unsigned char c, int base) {
    return (c >= '0' && c <= '9') || (base == 16 && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')));
}

int AnswerDigitValue(unsigned char c) {
    return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
}

// A character XML allows: no NUL (which would end the decoder's string), no control character but
// tab, line feed and carriage return, no surrogate and neither U+FFFE nor U+FFFF.
bool AnswerCharacter(unsigned long code) {
    if (code < 0x20) return code == '\t' || code == '\n' || code == '\r';
    return code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF) && code != 0xFFFE && code != 0xFFFF;
}

// The bytes of `code` in UTF-8, as the decoder writes a reference's character.
int AnswerUtf8Bytes(unsigned long code) {
    return code < 0x80 ? 1 : code < 0x800 ? 2 : code < 0x10000 ? 3 : 4;
}

// The items an array size sets aside: its numbers, `separator` between them, each plain decimal
// digits (none reads as 0; where `star` allows, "*" for a number not given). The decoder reads
// the last number, or all of them multiplied for an array of several dimensions: the larger of
// the two counts. -1 for any other text: the decoder reads signs, blanks and numbers past its
// integers as it pleases.
long long AnswerDeclaredItems(std::string_view text, char separator, bool star) {
    constexpr long long kMany = static_cast<long long>(kMaxAnswerTotalElements) + 1;
    long long product = 1;
    long long largest = 0;
    for (;;) {
        const std::size_t end = std::min(text.find(separator), text.size());
        const std::string_view number = text.substr(0, end);
        long long value = 0;
        if (!(star && number == "*")) {
            for (const char c : number) {
                if (c < '0' || c > '9') return -1;
                value = std::min(value * 10 + (c - '0'), kMany);
            }
        }
        product = std::min(product * value, kMany);
        largest = std::max(largest, value);
        if (end == text.size()) return std::max(product, largest);
        text.remove_prefix(end + 1);
    }
}

} // namespace

void AnswerScanner::Refuse(int error, std::string reason) {
    error_ = error;
    reason_ = std::move(reason);
}

bool AnswerScanner::Feed(const char* data, std::size_t length) {
    for (std::size_t at = 0; at < length && error_ == 0; ++at)
        Step(static_cast<unsigned char>(data[at]));
    return error_ == 0;
}

bool AnswerScanner::Finish() {
    if (error_ != 0) return false;
    if (utf8Pending_ != 0)
        Refuse(SOAP_SYNTAX_ERROR, kAnswerMalformedUtf8);
    else if (referenceBytes_ >= 0)
        Refuse(SOAP_SYNTAX_ERROR, kAnswerMalformedReference);
    return error_ == 0;
}

void AnswerScanner::StartAttribute() {
    if (++attributes_ > kMaxAnswerAttributes) {
        Refuse(SOAP_OCCURS,
               "an element carries more than " + std::to_string(kMaxAnswerAttributes) + " attributes");
    } else if (++totalAttributes_ > kMaxAnswerTotalAttributes) {
        Refuse(SOAP_OCCURS,
               "it holds more than " + std::to_string(kMaxAnswerTotalAttributes) + " attributes");
    }
    name_.clear();
}

// The decoder keeps every attribute name it meets, a declaration's too, in one list and walks it
// for each attribute and each element it reads: different names make every later element dearer.
void AnswerScanner::WalkNames(std::size_t times) {
    nameWalk_ += times * names_.size();
    if (nameWalk_ > kMaxAnswerNameWalk)
        Refuse(SOAP_OCCURS, "it holds too many different attribute names for its elements and attributes");
}

// Declared namespaces the decoder keeps on a stack, from the declaring element's start tag to its
// end, and searches for the prefix of every tag.
void AnswerScanner::EndAttributeName() {
    if (names_.size() < kMaxAnswerAttributeNames || names_.count(name_) != 0) {
        names_.insert(name_);
    } else {
        Refuse(SOAP_OCCURS, "it holds more than " + std::to_string(kMaxAnswerAttributeNames) +
                                " different attribute names");
        return;
    }
    WalkNames(1);
    if (error_ != 0) return;
    const bool declaration = name_.compare(0, 5, "xmlns") == 0 && (name_.size() == 5 || name_[5] == ':');
    if (declaration && namespacesInScope_ + ++tagNamespaces_ > kMaxAnswerNamespaces) {
        Refuse(SOAP_OCCURS, "an element has more than " + std::to_string(kMaxAnswerNamespaces) +
                                " namespace declarations in scope");
        return;
    }
    // The decoder takes these by their namespace, whatever the prefix; a name of the same local
    // part in another namespace is read here as one of them.
    std::string_view local = name_;
    if (const std::size_t colon = local.rfind(':'); colon != std::string_view::npos)
        local.remove_prefix(colon + 1);
    if (local == "id") tagIdentified_ = true;
    if (local == "href" || local == "ref") tagRefers_ = true;
    arrayAttribute_ = local == "arrayType"   ? ArrayAttribute::Type
                      : local == "arraySize" ? ArrayAttribute::Size
                      : local == "offset"    ? ArrayAttribute::Offset
                                             : ArrayAttribute::None;
    value_.clear();
}

// An array's size, from its type ("ns1:subcat[20]", "xsd:int[2,3]": the numbers in the last
// brackets) or from its size ("2 3"), sets aside a place for every item it declares, before
// any item is read: those places count as elements. An offset ("[5]") makes the array smaller
// by as much; a negative one would make it larger.
void AnswerScanner::EndValue() {
    long long items = 0;
    switch (arrayAttribute_) {
    case ArrayAttribute::Type: {
        const std::size_t open = value_.rfind('[');
        if (open == std::string::npos) break; // no size: the decoder reads the items there are
        if (value_.back() != ']') {
            items = -1;
            break;
        }
        items = AnswerDeclaredItems(std::string_view(value_).substr(open + 1, value_.size() - open - 2), ',',
                                    false);
        break;
    }
    case ArrayAttribute::Size:
        items = AnswerDeclaredItems(value_, ' ', true);
        break;
    case ArrayAttribute::Offset:
        if (value_.size() < 2 || value_.front() != '[' || value_.back() != ']' ||
            AnswerDeclaredItems(std::string_view(value_).substr(1, value_.size() - 2), ',', false) < 0)
            items = -1;
        else
            items = 0;
        break;
    case ArrayAttribute::None:
        return;
    }
    if (items < 0) {
        Refuse(SOAP_SYNTAX_ERROR, kAnswerMalformedArraySize);
    } else if (static_cast<unsigned long long>(items) > kMaxAnswerTotalElements - elements_) {
        Refuse(SOAP_OCCURS, "its arrays declare more items than the " +
                                std::to_string(kMaxAnswerTotalElements) + " elements it may hold");
    } else {
        elements_ += static_cast<std::size_t>(items);
    }
}

// The decoder pops an element's declarations when it ends, those of an empty element at once.
void AnswerScanner::EndStartTag(bool content) {
    // Such a value is a copy of another, which the decoder settles after the answer's last byte;
    // a chain of them, each a copy of the next, takes it time that grows with the cube of the
    // chain (soap/decoding_budget.h). The service refers to its records, never to a reference.
    if (tagIdentified_ && tagRefers_) {
        Refuse(SOAP_OCCURS, "a value others refer to is itself a reference");
        return;
    }
    WalkNames(kAnswerNameWalksOfAnElement);
    if (content) {
        scopes_.push_back(static_cast<unsigned char>(tagNamespaces_));
        namespacesInScope_ += tagNamespaces_;
    }
    tagNamespaces_ = 0;
    state_ = content ? State::Text : State::EmptyElementEnd;
}

// The decoder reads a reference from "&" through ";", or through 7 bytes, whatever they are, and
// a character reference's number from those bytes alone with strtol, which takes blanks, signs
// and hexadecimal prefixes; a negative number gives one of its own codes for "<", "</", ">" and
// quotes, that is, markup no one sees as such. A character reference holds decimal digits or "x"
// and hexadecimal digits within those 7 bytes and names a character there: the bytes after them
// are text to the decoder (after "&#0000000060;" a NUL and "0060;", after "&#0552960;" a
// surrogate and "0;"), and to the guard. A "<" inside a reference is taken by the decoder into it
// and by any other reader as a tag.
// Every byte, wherever it stands, is read as XML 1.0 reads UTF-8: the decoder takes the bytes after
// a lead byte as its character's whatever they are (a "<" among them), and a NUL as the end of a
// name or value, where the guard would read on.
bool AnswerScanner::WellFormedByte(unsigned char c) {
    if (utf8Pending_ > 0) {
        if (c < utf8Low_ || c > utf8High_) {
            Refuse(SOAP_SYNTAX_ERROR, kAnswerMalformedUtf8);
            return false;
        }
        utf8Code_ = utf8Code_ << 6 | (c & 0x3F);
        utf8Low_ = 0x80;
        utf8High_ = 0xBF;
        if (--utf8Pending_ == 0 && !AnswerCharacter(utf8Code_)) {
            Refuse(SOAP_SYNTAX_ERROR, kAnswerForbiddenCharacter);
            return false;
        }
        return true;
    }
    if (c < 0x80) {
        if (AnswerCharacter(c)) return true;
        Refuse(SOAP_SYNTAX_ERROR, kAnswerForbiddenCharacter);
        return false;
    }
    // No continuation byte without its lead, no overlong form (C0, C1; E0 and F0 with too small a
    // second byte), no surrogate (ED with a second byte past 9F), nothing past U+10FFFF.
    if (c < 0xC2 || c > 0xF4) {
        Refuse(SOAP_SYNTAX_ERROR, kAnswerMalformedUtf8);
        return false;
    }
    utf8Pending_ = c < 0xE0 ? 1 : c < 0xF0 ? 2 : 3;
    utf8Code_ = c & (0x3F >> utf8Pending_);
    utf8Low_ = c == 0xE0 ? 0xA0 : c == 0xF0 ? 0x90 : 0x80;
    utf8High_ = c == 0xED ? 0x9F : c == 0xF4 ? 0x8F : 0xBF;
    return true;
}

void AnswerScanner::StepReference(unsigned char c) {
    if (state_ != State::Text && ++tagBytes_ > kMaxAnswerStartTagBytes) {
        Refuse(SOAP_LENGTH,
               "an element's start tag is longer than " + std::to_string(kMaxAnswerStartTagBytes) + " bytes");
        return;
    }
    if (c == '<') {
        Refuse(SOAP_SYNTAX_ERROR, kAnswerMalformedReference);
        return;
    }
    if (c == ';') {
        EndReference(true);
        return;
    }
    reference_[referenceBytes_++] = static_cast<char>(c);
    if (referenceBytes_ == 7) EndReference(false);
}

// A reference ends at its ";" (`closed`) or where the decoder stops reading it, 7 bytes on. An
// entity is one of XML's own five: the decoder's table holds more, and gives one it lacks a code of
// its own.
void AnswerScanner::EndReference(bool closed) {
    const int bytes = referenceBytes_;
    referenceBytes_ = -1;
    int written = 1; // the bytes the decoder writes for it
    if (bytes == 0 || reference_[0] != '#') {
        const std::string_view name(reference_, static_cast<std::size_t>(bytes));
        if (!closed || (name != "lt" && name != "gt" && name != "amp" && name != "quot" && name != "apos")) {
            Refuse(SOAP_SYNTAX_ERROR, kAnswerMalformedReference);
            return;
        }
    } else {
        const int first = bytes > 1 && reference_[1] == 'x' ? 2 : 1;
        const int base = first == 2 ? 16 : 10;
        unsigned long value = 0;
        if (first == bytes) {
            Refuse(SOAP_SYNTAX_ERROR, kAnswerMalformedReference);
            return;
        }
        for (int at = first; at < bytes; ++at) {
            const auto c = static_cast<unsigned char>(reference_[at]);
            if (!AnswerDigit(c, base)) {
                Refuse(SOAP_SYNTAX_ERROR, kAnswerMalformedReference);
                return;
            }
            value = value * base + AnswerDigitValue(c);
        }
        if (!AnswerCharacter(value)) {
            Refuse(SOAP_SYNTAX_ERROR, kAnswerMalformedReference);
            return;
        }
        written = AnswerUtf8Bytes(value);
    }
    if (state_ != State::Value) return;
    // The decoder reads a value into a buffer of its own, doubled whenever it is full, and writes a
    // reference's character whole or not at all: one that would not fit leaves the buffer's last
    // bytes unwritten.
    std::size_t buffer = kAnswerAttributeValueBufferBytes;
    while (buffer <= valueBytes_)
        buffer *= 2;
    if (valueBytes_ + static_cast<std::size_t>(written) > buffer) {
        Refuse(SOAP_SYNTAX_ERROR, kAnswerReferenceAcrossBuffer);
        return;
    }
    valueBytes_ += static_cast<std::size_t>(written);
}

// A byte of an element's name, in a start or an end tag.
void AnswerScanner::ElementNameByte() {
    if (++elementNameBytes_ > kMaxAnswerElementNameBytes)
        Refuse(SOAP_LENGTH,
               "an element's name is longer than " + std::to_string(kMaxAnswerElementNameBytes) + " bytes");
}

// The decoder's reading of a start tag, byte by byte: the tag's name and the attributes' names
// are taken as they stand (quotes included) up to a blank, "=", "/" or ">", as far as the decoder
// keeps them; a value runs from its quote to the same quote, and a "&" in it takes up to 7 bytes,
// through ";", whatever they are; after "/" the next byte other than a blank ends the tag,
// whatever it is. A "&" elsewhere in a tag starts a reference there too, which no name holds:
// refused.
void AnswerScanner::Step(unsigned char c) {
    // Printable ASCII outside a character of several bytes needs no more look.
    if ((c < 0x20 || c >= 0x7F || utf8Pending_ != 0) && !WellFormedByte(c)) return;
    if (referenceBytes_ >= 0) {
        StepReference(c);
        return;
    }
    switch (state_) {
    case State::Text:
        if (c == '<') {
            state_ = State::Open;
            tagBytes_ = 1;
        } else if (c == '&') {
            referenceBytes_ = 0;
        }
        return;
    case State::EndTagName:
    case State::EndTag:
        if (c == '>') {
            state_ = State::Text;
            // More end tags than start tags: the decoder fails on the first.
            if (!scopes_.empty()) {
                namespacesInScope_ -= scopes_.back();
                scopes_.pop_back();
            }
        } else if (c == '<') {
            Refuse(SOAP_SYNTAX_ERROR, kAnswerLessThanInTag);
        } else if (c == '&') {
            Refuse(SOAP_SYNTAX_ERROR, "a tag holds a \"&\" outside its values");
        } else if (state_ == State::EndTagName) {
            if (c <= ' ')
                state_ = State::EndTag;
            else
                ElementNameByte();
        }
        return;
    default:
        break;
    }
    // Inside a tag a "<" is text to one of the decoder's readers and markup to another.
    if (c == '<') {
        Refuse(SOAP_SYNTAX_ERROR, kAnswerLessThanInTag);
        return;
    }
    if (c == '&' && state_ != State::Value) {
        Refuse(SOAP_SYNTAX_ERROR, "a tag holds a \"&\" outside its values");
        return;
    }
    ++tagBytes_;
    if (state_ == State::Open) {
        if (c <= ' ') return;
        if (c == '/') {
            markupSeen_ = true;
            state_ = State::EndTagName;
            elementNameBytes_ = 0;
            return;
        }
        if (c == '?' && !markupSeen_) {
            markupSeen_ = true;
            state_ = State::Declaration;
            return;
        }
        // The decoder skips a comment at the first "--" and a ">" after it, a processing
        // instruction at its first "?" and a ">" after it, counting "<" and ">" on the way, while
        // its reader of literal XML skips them at "-->" and "?>": the service sends neither.
        if (c == '!' || c == '?' || c == '%') {
            Refuse(SOAP_SYNTAX_ERROR, "it holds a comment, a CDATA section, a declaration or a "
                                      "processing instruction");
            return;
        }
        markupSeen_ = true;
        if (elements_ >= kMaxAnswerTotalElements) {
            Refuse(SOAP_OCCURS,
                   "it holds more than " + std::to_string(kMaxAnswerTotalElements) + " elements");
            return;
        }
        ++elements_;
        attributes_ = 0;
        tagNamespaces_ = 0;
        tagIdentified_ = false;
        tagRefers_ = false;
        elementNameBytes_ = 0;
        state_ = State::TagName;
    }
    if (tagBytes_ > kMaxAnswerStartTagBytes) {
        const bool declaration = state_ == State::Declaration || state_ == State::DeclarationEnd;
        Refuse(SOAP_LENGTH, std::string(declaration ? "its XML declaration" : "an element's start tag") +
                                " is longer than " + std::to_string(kMaxAnswerStartTagBytes) + " bytes");
        return;
    }
    switch (state_) {
    case State::Declaration:
        if (c == '?') state_ = State::DeclarationEnd;
        return;
    case State::DeclarationEnd:
        if (c == '>') state_ = State::Text;
        return;
    case State::TagName:
        if (c == '>' || c == '/') {
            EndStartTag(c == '>');
        } else if (c <= ' ') {
            state_ = State::BeforeAttribute;
        } else {
            ElementNameByte();
        }
        return;
    case State::AfterAttributeName:
        if (c <= ' ') return;
        if (c == '=') {
            state_ = State::AfterEquals;
            return;
        }
        // The decoder keeps one value for each attribute name it has met in the answer and gives
        // an attribute without a value of its own the one its name had last, an array's size
        // among them: its items, set aside once more, would go uncounted.
        Refuse(SOAP_SYNTAX_ERROR, kAnswerAttributeWithoutValue);
        return;
    case State::BeforeAttribute:
        if (c <= ' ') return;
        if (c == '>' || c == '/') {
            EndStartTag(c == '>');
            return;
        }
        StartAttribute();
        if (error_ != 0) return;
        state_ = State::AttributeName;
        [[fallthrough]];
    case State::AttributeName:
        if (c == '=' || c == '>' || c == '/' || c <= ' ') {
            EndAttributeName();
            if (error_ != 0) return;
            if (c == '>' || c == '/') {
                Refuse(SOAP_SYNTAX_ERROR, kAnswerAttributeWithoutValue);
            } else {
                state_ = c == '=' ? State::AfterEquals : State::AfterAttributeName;
            }
        } else if (name_.size() < kMaxAnswerAttributeNameBytes) {
            name_ += static_cast<char>(c);
        } else {
            Refuse(SOAP_LENGTH, "an attribute's name is longer than " +
                                    std::to_string(kMaxAnswerAttributeNameBytes) + " bytes");
        }
        return;
    case State::AfterEquals:
        if (c <= ' ') return;
        if (c == '"' || c == '\'') {
            quote_ = static_cast<char>(c);
            state_ = State::Value;
            valueBytes_ = 0;
        } else {
            // The decoder ends such a value at a blank, "/" or ">", and after a ">" goes on
            // reading attributes from the element's content.
            Refuse(SOAP_SYNTAX_ERROR, "an attribute value is not quoted");
        }
        return;
    case State::Value:
        if (c == static_cast<unsigned char>(quote_)) {
            EndValue();
            arrayAttribute_ = ArrayAttribute::None;
            state_ = State::BeforeAttribute;
        } else if (c == '&') {
            // The decoder reads a size with its references replaced: the service writes none.
            if (arrayAttribute_ != ArrayAttribute::None) {
                Refuse(SOAP_SYNTAX_ERROR, kAnswerMalformedArraySize);
                return;
            }
            referenceBytes_ = 0;
        } else {
            ++valueBytes_;
            if (arrayAttribute_ != ArrayAttribute::None) value_ += static_cast<char>(c);
        }
        return;
    case State::EmptyElementEnd:
        if (c > ' ') state_ = State::Text;
        return;
    default:
        return;
    }
}

// ---- The guard on a context: a gSOAP plugin ----

namespace {

constexpr const char* kAnswerGuardId = "veltrim-answer-guard";
// The settled answer goes to the decoder as the budget lets the network's (soap/decoding_budget.cpp):
// a few kilobytes at a time, a look at the clock between.
constexpr std::size_t kAnswerGuardServedBytes = 4096;

// Where an answer's bytes stand: before its first byte other than a blank or a byte-order mark,
// in an HTTP header (with the bytes of the answer read with it), compressed (the decoder reads
// them once inflated, and they are handed over again then), or in what the decoder reads.
enum class AnswerGuardPass { Deciding, Header, Compressed, Answer };

struct AnswerGuardData {
    AnswerScanner scanner;
    AnswerGuardPass pass = AnswerGuardPass::Answer;
    bool byteSeen = false;
    int byteOrderMark = 0; // the bytes of "\xEF\xBB\xBF" read
    // The answer with its references settled, handed to the decoder in place of the one that came,
    // through a reader of the context's in place of its own.
    SettledReferences settledReferences;
    bool serving = false;
    bool handingOver = false; // the settled answer is beginning
    std::string settled;
    std::size_t servedBytes = 0;
    std::size_t (*ownRead)(struct soap*, char*, std::size_t) = nullptr;
    int (*nextInitSend)(struct soap*) = nullptr;
    int (*nextInitReceive)(struct soap*) = nullptr;
    int (*nextReceive)(struct soap*, const char*, std::size_t) = nullptr;
    int (*nextParseHttp)(struct soap*) = nullptr;
    int (*nextFinalReceive)(struct soap*) = nullptr;
};

AnswerGuardData* GuardOf(struct soap* context) {
    return static_cast<AnswerGuardData*>(soap_lookup_plugin(context, kAnswerGuardId));
}

// The context reads from its own reader again; the settled answer goes.
void AnswerGuardStopServing(struct soap* context, AnswerGuardData& guard) {
    if (!guard.serving) return;
    context->frecv = guard.ownRead;
    guard.serving = false;
    std::string().swap(guard.settled);
    guard.servedBytes = 0;
}

std::size_t AnswerGuardServe(struct soap* context, char* data, std::size_t length) {
    AnswerGuardData* guard = GuardOf(context);
    if (guard == nullptr || !guard->serving) return 0;
    const std::size_t bytes =
        std::min({length, kAnswerGuardServedBytes, guard->settled.size() - guard->servedBytes});
    std::memcpy(data, guard->settled.data() + guard->servedBytes, bytes);
    guard->servedBytes += bytes;
    return bytes;
}

// A request goes out: the refusal of an earlier answer is no longer this call's.
int AnswerGuardRequest(struct soap* context) {
    AnswerGuardData* guard = GuardOf(context);
    if (guard == nullptr) return SOAP_OK;
    AnswerGuardStopServing(context, *guard);
    guard->scanner.Reset();
    guard->settledReferences = SettledReferences{};
    return guard->nextInitSend ? guard->nextInitSend(context) : SOAP_OK;
}

// An answer begins: the scanner starts afresh (but for the settled answer, read already).
int AnswerGuardBegin(struct soap* context) {
    AnswerGuardData* guard = GuardOf(context);
    if (guard == nullptr) return SOAP_OK;
    if (guard->handingOver) return guard->nextInitReceive ? guard->nextInitReceive(context) : SOAP_OK;
    AnswerGuardStopServing(context, *guard);
    guard->settledReferences = SettledReferences{};
    guard->scanner.Reset();
    guard->pass = AnswerGuardPass::Deciding;
    guard->byteSeen = false;
    guard->byteOrderMark = 0;
    return guard->nextInitReceive ? guard->nextInitReceive(context) : SOAP_OK;
}

// The HTTP header has been read. The bytes of the answer read with it are handed over again
// (or, when compressed or chunked, as they are decoded), so the answer is read from here.
int AnswerGuardHttpHeader(struct soap* context) {
    AnswerGuardData* guard = GuardOf(context);
    if (guard == nullptr) return SOAP_OK;
    const int status = guard->nextParseHttp ? guard->nextParseHttp(context) : SOAP_OK;
    if (guard->pass == AnswerGuardPass::Header) {
        guard->pass = AnswerGuardPass::Answer;
        guard->scanner.Reset();
    }
    return status;
}

// Where the decoder starts: it reads an HTTP header first when the answer's first byte, after
// blanks and a byte-order mark, is a letter (and the context reads no other framing); a first
// byte 0x1F starts a compressed answer. Answers `at` the byte that decides, or `length`.
std::size_t AnswerGuardDecide(struct soap* context, AnswerGuardData& guard, const char* data,
                              std::size_t length) {
    static constexpr unsigned char kByteOrderMark[] = {0xEF, 0xBB, 0xBF};
    for (std::size_t at = 0; at < length; ++at) {
        const auto c = static_cast<unsigned char>(data[at]);
        const bool first = !guard.byteSeen;
        guard.byteSeen = true;
        if (c == 0x1F && first) {
#ifdef WITH_GZIP
            guard.pass = AnswerGuardPass::Compressed;
#else
            guard.pass = AnswerGuardPass::Answer;
#endif
        } else if (c <= ' ' && (guard.byteOrderMark == 0 || guard.byteOrderMark == 3)) {
            continue;
        } else if (guard.byteOrderMark < 3 && c == kByteOrderMark[guard.byteOrderMark]) {
            ++guard.byteOrderMark;
            continue;
        } else {
            const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
            const bool framed =
                (context->mode & (SOAP_ENC_MIME | SOAP_ENC_DIME | SOAP_ENC_ZLIB | SOAP_ENC_PLAIN)) != 0;
            guard.pass = letter && guard.byteOrderMark % 3 == 0 && !framed ? AnswerGuardPass::Header
                                                                           : AnswerGuardPass::Answer;
        }
        return at;
    }
    return length;
}

// Bytes received, before the decoder reads them: all of them but an HTTP header's pass and a
// compressed answer's bytes as they came, which the decoder does not read as the answer.
int AnswerGuardReceive(struct soap* context, const char* data, std::size_t length) {
    AnswerGuardData* guard = GuardOf(context);
    if (guard == nullptr) return SOAP_OK;
    if (guard->serving) return guard->nextReceive ? guard->nextReceive(context, data, length) : SOAP_OK;
    std::size_t from = 0;
    if (guard->pass == AnswerGuardPass::Deciding) from = AnswerGuardDecide(context, *guard, data, length);
#ifdef WITH_ZLIB
    // Once the decoder inflates, it hands over what it inflated alone.
    if (guard->pass == AnswerGuardPass::Compressed && context->zlib_in != SOAP_ZLIB_NONE)
        guard->pass = AnswerGuardPass::Answer;
#endif
    if (guard->pass == AnswerGuardPass::Answer && !guard->scanner.Feed(data + from, length - from))
        return guard->scanner.Error();
    return guard->nextReceive ? guard->nextReceive(context, data, length) : SOAP_OK;
}

// The answer's last bytes were handed over: it must not end inside a character. The bytes after
// the envelope are read as well, which the decoder takes for the end of the answer.
int AnswerGuardEnd(struct soap* context) {
    AnswerGuardData* guard = GuardOf(context);
    if (guard == nullptr) return SOAP_OK;
    if (guard->serving)
        AnswerGuardStopServing(context, *guard);
    else if (!guard->scanner.Finish())
        return guard->scanner.Error();
    return guard->nextFinalReceive ? guard->nextFinalReceive(context) : SOAP_OK;
}

// The byte the decoder took of the answer to see how it starts, and gave back.
void AnswerGuardTakeAhead(struct soap* context, std::string& answer) {
    const soap_wchar ahead = context->ahead;
    context->ahead = 0;
    if (ahead > 0 && ahead < 0x100) answer += static_cast<char>(ahead);
}

// Once the answer has begun: the rest of it is read, through the transport's framing and
// compression and past the scanner, its references are settled, and the settled answer begins
// afresh for the decoder, as one read from memory, within the same budget. The HTTP status and
// connection the transport read stay the answer's.
int AnswerGuardReadWhole(struct soap* context) {
    AnswerGuardData* guard = GuardOf(context);
    if (guard == nullptr || guard->serving) return SOAP_OK;
    std::string answer;
    AnswerGuardTakeAhead(context, answer);
    for (;;) {
        if (context->bufidx < context->buflen)
            answer.append(context->buf + context->bufidx, context->buflen - context->bufidx);
        context->bufidx = context->buflen;
        if (soap_recv(context) != SOAP_OK) break;
    }
    if (guard->scanner.Refused()) return context->error = guard->scanner.Error();
    if (context->error != SOAP_OK) return context->error;
    SettledAnswer settled = SettleAnswerReferences(answer, kMaxAnswerBuiltBytes);
    std::string().swap(answer);
    guard->settledReferences = SettledReferences{settled.references, settled.copiedBytes, true};
    if (settled.error != 0) {
        guard->scanner.Refuse(settled.error, settled.reason);
        return context->error = settled.error;
    }
    const int status = context->status;
    const short keepAlive = context->keep_alive;
    if (soap_end_recv(context) != SOAP_OK) return context->error;
    guard->settled = std::move(settled.answer);
    guard->servedBytes = 0;
    guard->serving = true;
    guard->ownRead = context->frecv;
    context->frecv = AnswerGuardServe;
    // From memory: whatever its first byte, no HTTP header.
    const soap_mode inputMode = context->imode;
    context->imode |= SOAP_ENC_PLAIN;
    guard->handingOver = true;
    ContinueDecoding(context);
    const int begun = soap_begin_recv(context);
    guard->handingOver = false;
    context->imode = inputMode;
    context->mode = (context->mode & ~SOAP_ENC_PLAIN) | (inputMode & SOAP_ENC_PLAIN);
    context->status = status;
    context->keep_alive = keepAlive;
    return begun;
}

void AnswerGuardDelete(struct soap*, struct soap_plugin* plugin) {
    delete static_cast<AnswerGuardData*>(plugin->data);
}

// A copied context gets a guard of its own, on the copy's callbacks (the original's).
int AnswerGuardCopy(struct soap*, struct soap_plugin* to, struct soap_plugin* from) {
    const auto* original = static_cast<const AnswerGuardData*>(from->data);
    auto* copy = new (std::nothrow) AnswerGuardData;
    if (copy == nullptr) return SOAP_EOM;
    copy->nextInitSend = original->nextInitSend;
    copy->nextInitReceive = original->nextInitReceive;
    copy->nextReceive = original->nextReceive;
    copy->nextParseHttp = original->nextParseHttp;
    copy->nextFinalReceive = original->nextFinalReceive;
    to->data = copy;
    return SOAP_OK;
}

int AnswerGuardCreate(struct soap* context, struct soap_plugin* plugin, void*) {
    auto* guard = new (std::nothrow) AnswerGuardData;
    if (guard == nullptr) return SOAP_EOM;
    plugin->id = kAnswerGuardId;
    plugin->data = guard;
    plugin->fcopy = AnswerGuardCopy;
    plugin->fdelete = AnswerGuardDelete;
    guard->nextInitSend = context->fprepareinitsend;
    guard->nextInitReceive = context->fprepareinitrecv;
    guard->nextReceive = context->fpreparerecv;
    guard->nextParseHttp = context->fparse;
    guard->nextFinalReceive = context->fpreparefinalrecv;
    context->fprepareinitsend = AnswerGuardRequest;
    context->fprepareinitrecv = AnswerGuardBegin;
    context->fpreparerecv = AnswerGuardReceive;
    context->fparse = AnswerGuardHttpHeader;
    context->fpreparefinalrecv = AnswerGuardEnd;
    return SOAP_OK;
}

} // namespace

void GuardAnswers(struct soap* context) {
    if (context == nullptr || GuardOf(context) != nullptr) return;
    if (soap_register_plugin_arg(context, AnswerGuardCreate, nullptr) == SOAP_OK)
        ReadAnswersWholeWith(context, AnswerGuardReadWhole);
}

SettledReferences SettledReferencesOf(struct soap* context) {
    const AnswerGuardData* guard = context ? GuardOf(context) : nullptr;
    return guard ? guard->settledReferences : SettledReferences{};
}

std::string AnswerRefusal(struct soap* context) {
    const AnswerGuardData* guard = context ? GuardOf(context) : nullptr;
    if (guard != nullptr && guard->scanner.Refused()) return guard->scanner.Reason();
    return DecodingRefusal(context);
}

int AnswerStatus(struct soap* context, int status) {
    const AnswerGuardData* guard = context ? GuardOf(context) : nullptr;
    if (guard != nullptr && guard->scanner.Refused()) return guard->scanner.Error();
    const DecodingCost cost = DecodingCostOf(context);
    return cost.bytesExceeded || cost.timeExceeded ? SOAP_EOM : status;
}
