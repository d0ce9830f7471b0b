#include "mfc/precompiled.h"

#include "web_database/answer_guard.h"

#include <stdsoap2.h>

#include <new>
#include <string>
#include <utility>

namespace {

constexpr const char* kAnswerLessThanInTag = "a tag holds a \"<\"";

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

// The decoder keeps every attribute name it meets in one list and walks it for each attribute
// and each element it reads: different names make every later element dearer. Declared
// namespaces it keeps on a stack that it searches for the prefix of every tag.
void AnswerScanner::EndAttributeName() {
    const bool declaration = name_.compare(0, 5, "xmlns") == 0 && (name_.size() == 5 || name_[5] == ':');
    if (declaration && ++namespaces_ > kMaxAnswerNamespaces) {
        Refuse(SOAP_OCCURS, "it declares more than " + std::to_string(kMaxAnswerNamespaces) + " namespaces");
    } else if (names_.size() < kMaxAnswerAttributeNames || names_.count(name_) != 0) {
        names_.insert(name_);
    } else {
        Refuse(SOAP_OCCURS, "it holds more than " + std::to_string(kMaxAnswerAttributeNames) +
                                " different attribute names");
    }
}

// The decoder's reading of a start tag, byte by byte: the tag's name and the attributes' names
// are taken as they stand (quotes included) up to a blank, "=", "/" or ">"; a value runs from
// its quote to the same quote, and a "&" in it takes up to 7 bytes, through ";", whatever they
// are; after "/" the next byte other than a blank ends the tag, whatever it is.
void AnswerScanner::Step(unsigned char c) {
    switch (state_) {
    case State::Text:
        if (c == '<') {
            state_ = State::Open;
            tagBytes_ = 1;
        }
        return;
    case State::EndTag:
        if (c == '>') {
            state_ = State::Text;
        } else if (c == '<') {
            Refuse(SOAP_SYNTAX_ERROR, kAnswerLessThanInTag);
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
    ++tagBytes_;
    if (state_ == State::Open) {
        if (c <= ' ') return;
        if (c == '/') {
            markupSeen_ = true;
            state_ = State::EndTag;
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
        if (++elements_ > kMaxAnswerTotalElements) {
            Refuse(SOAP_OCCURS,
                   "it holds more than " + std::to_string(kMaxAnswerTotalElements) + " elements");
            return;
        }
        attributes_ = 0;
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
        if (c == '>') {
            state_ = State::Text;
        } else if (c == '/') {
            state_ = State::EmptyElementEnd;
        } else if (c <= ' ') {
            state_ = State::BeforeAttribute;
        }
        return;
    case State::AfterAttributeName:
        if (c <= ' ') return;
        if (c == '=') {
            state_ = State::AfterEquals;
            return;
        }
        [[fallthrough]]; // an attribute without a value: the next one, or the tag's end
    case State::BeforeAttribute:
        if (c <= ' ') return;
        if (c == '>' || c == '/') {
            state_ = c == '>' ? State::Text : State::EmptyElementEnd;
            return;
        }
        StartAttribute();
        if (error_ != 0) return;
        state_ = State::AttributeName;
        [[fallthrough]];
    case State::AttributeName:
        if (c == '=' || c == '>' || c == '/' || c <= ' ') {
            EndAttributeName();
            state_ = c == '='   ? State::AfterEquals
                     : c == '>' ? State::Text
                     : c == '/' ? State::EmptyElementEnd
                                : State::AfterAttributeName;
        } else {
            name_ += static_cast<char>(c);
        }
        return;
    case State::AfterEquals:
        if (c <= ' ') return;
        if (c == '"' || c == '\'') {
            quote_ = static_cast<char>(c);
            state_ = State::Value;
        } else {
            // The decoder ends such a value at a blank, "/" or ">", and after a ">" goes on
            // reading attributes from the element's content.
            Refuse(SOAP_SYNTAX_ERROR, "an attribute value is not quoted");
        }
        return;
    case State::Value:
        if (c == static_cast<unsigned char>(quote_)) {
            state_ = State::BeforeAttribute;
        } else if (c == '&') {
            state_ = State::Reference;
            referenceBytes_ = 0;
        }
        return;
    case State::Reference:
        if (c == ';' || ++referenceBytes_ == 7) state_ = State::Value;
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

// Where an answer's bytes stand: before its first byte other than a blank or a byte-order mark,
// in an HTTP header (with the bytes of the answer read with it), or in what the decoder reads.
enum class AnswerGuardPass { Deciding, Header, Answer };

struct AnswerGuardData {
    AnswerScanner scanner;
    AnswerGuardPass pass = AnswerGuardPass::Answer;
    bool byteSeen = false;
    int byteOrderMark = 0; // the bytes of "\xEF\xBB\xBF" read
    int (*nextInitSend)(struct soap*) = nullptr;
    int (*nextInitReceive)(struct soap*) = nullptr;
    int (*nextReceive)(struct soap*, const char*, std::size_t) = nullptr;
    int (*nextParseHttp)(struct soap*) = nullptr;
};

AnswerGuardData* GuardOf(struct soap* context) {
    return static_cast<AnswerGuardData*>(soap_lookup_plugin(context, kAnswerGuardId));
}

// A request goes out: the refusal of an earlier answer is no longer this call's.
int AnswerGuardRequest(struct soap* context) {
    AnswerGuardData* guard = GuardOf(context);
    if (guard == nullptr) return SOAP_OK;
    guard->scanner.Reset();
    return guard->nextInitSend ? guard->nextInitSend(context) : SOAP_OK;
}

// An answer begins: the scanner starts afresh.
int AnswerGuardBegin(struct soap* context) {
    AnswerGuardData* guard = GuardOf(context);
    if (guard == nullptr) return SOAP_OK;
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
            guard.pass = AnswerGuardPass::Answer;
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

// Bytes received, before the decoder reads them: all of them but an HTTP header's pass, which
// the decoder does not read as the answer.
int AnswerGuardReceive(struct soap* context, const char* data, std::size_t length) {
    AnswerGuardData* guard = GuardOf(context);
    if (guard == nullptr) return SOAP_OK;
    std::size_t from = 0;
    if (guard->pass == AnswerGuardPass::Deciding) from = AnswerGuardDecide(context, *guard, data, length);
    if (guard->pass == AnswerGuardPass::Answer && !guard->scanner.Feed(data + from, length - from))
        return guard->scanner.Error();
    return guard->nextReceive ? guard->nextReceive(context, data, length) : SOAP_OK;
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
    context->fprepareinitsend = AnswerGuardRequest;
    context->fprepareinitrecv = AnswerGuardBegin;
    context->fpreparerecv = AnswerGuardReceive;
    context->fparse = AnswerGuardHttpHeader;
    return SOAP_OK;
}

} // namespace

void GuardAnswers(struct soap* context) {
    if (context == nullptr || GuardOf(context) != nullptr) return;
    soap_register_plugin_arg(context, AnswerGuardCreate, nullptr);
}

std::string AnswerRefusal(struct soap* context) {
    const AnswerGuardData* guard = context ? GuardOf(context) : nullptr;
    return guard ? guard->scanner.Reason() : std::string();
}

int AnswerStatus(struct soap* context, int status) {
    const AnswerGuardData* guard = context ? GuardOf(context) : nullptr;
    return status != SOAP_OK && guard != nullptr && guard->scanner.Refused() ? guard->scanner.Error()
                                                                             : status;
}
