#include "mfc/precompiled.h"

#include "web_database/answer_guard.h"

#include <stdsoap2.h>

#include <new>
#include <string>
#include <utility>

void AnswerScanner::Refuse(int error, std::string reason) {
    error_ = error;
    reason_ = std::move(reason);
}

bool AnswerScanner::Feed(const char* data, std::size_t length) {
    for (std::size_t at = 0; at < length && error_ == 0; ++at) {
        const char c = data[at];
        switch (state_) {
        case State::Text:
            if (c == '<') state_ = State::Open;
            break;
        case State::Open:
            if (c == '/') {
                state_ = State::EndTag;
            } else if (c == '?') {
                state_ = State::Instruction;
            } else if (c == '!') {
                state_ = State::Bang;
            } else {
                if (++elements_ > kMaxAnswerTotalElements) {
                    Refuse(SOAP_OCCURS,
                           "it holds more than " + std::to_string(kMaxAnswerTotalElements) + " elements");
                    break;
                }
                state_ = State::StartTag;
                tagBytes_ = 2; // "<" and this byte
                attributes_ = 0;
            }
            break;
        case State::StartTag:
        case State::Quoted:
            if (++tagBytes_ > kMaxAnswerStartTagBytes) {
                Refuse(SOAP_LENGTH, "an element's start tag is longer than " +
                                        std::to_string(kMaxAnswerStartTagBytes) + " bytes");
            } else if (state_ == State::Quoted) {
                if (c == quote_) state_ = State::StartTag;
            } else if (c == '"' || c == '\'') {
                quote_ = c;
                state_ = State::Quoted;
            } else if (c == '=') {
                if (++attributes_ > kMaxAnswerAttributes)
                    Refuse(SOAP_OCCURS, "an element carries more than " +
                                            std::to_string(kMaxAnswerAttributes) + " attributes");
            } else if (c == '>') {
                state_ = State::Text;
            }
            break;
        case State::EndTag:
            if (c == '>') state_ = State::Text;
            break;
        case State::Instruction:
            if (c == '>' && last_[1] == '?') state_ = State::Text;
            break;
        case State::Bang:
            state_ = c == '-'   ? State::Comment
                     : c == '[' ? State::Cdata
                     : c == '>' ? State::Text
                                : State::Declaration;
            break;
        case State::Comment:
            if (c == '>' && last_[0] == '-' && last_[1] == '-') state_ = State::Text;
            break;
        case State::Cdata:
            if (c == '>' && last_[0] == ']' && last_[1] == ']') state_ = State::Text;
            break;
        case State::Declaration:
            if (c == '>') state_ = State::Text;
            break;
        }
        last_[0] = last_[1];
        last_[1] = c;
    }
    return error_ == 0;
}

// ---- The guard on a context: a gSOAP plugin ----

namespace {

constexpr const char* kAnswerGuardId = "veltrim-answer-guard";

struct AnswerGuardData {
    AnswerScanner scanner;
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
    return guard->nextInitReceive ? guard->nextInitReceive(context) : SOAP_OK;
}

// The HTTP header has been read. The bytes read with it were handed over as they came, header
// and all; those of the answer after it are handed over again (or, when compressed or
// chunked, as they are decoded), so the answer is read afresh from here.
int AnswerGuardHttpHeader(struct soap* context) {
    AnswerGuardData* guard = GuardOf(context);
    if (guard == nullptr) return SOAP_OK;
    const int status = guard->nextParseHttp ? guard->nextParseHttp(context) : SOAP_OK;
    if (status == SOAP_OK && !guard->scanner.Refused()) guard->scanner.Reset();
    return status;
}

// Bytes received, before the decoder reads them.
int AnswerGuardReceive(struct soap* context, const char* data, std::size_t length) {
    AnswerGuardData* guard = GuardOf(context);
    if (guard == nullptr) return SOAP_OK;
    if (!guard->scanner.Feed(data, length)) return guard->scanner.Error();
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
