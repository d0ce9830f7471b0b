#include "mfc/precompiled.h"

#include "web_database/query_thread.h"

#include "web_database/answer_deadline.h"
#include "web_database/answer_guard.h"
#include "web_database/record_kinds.h"
#include "web_database/soap/decoding_budget.h"
#include "web_database/web_service.h"
#include "win/file_kit.h"
#include "win/messages.h"
#include "win/user_folders.h"

#include <openssl/evp.h>

#include <sys/stat.h>

#include <cstdio>
#include <ctime>
#include <sstream>

namespace {

constexpr const char* kServiceVersion = "5";
constexpr const char* kServiceStyle = "RPC";
constexpr time_t kSecondsPerDay = 86400;
// No answer of the service comes near this; a bigger file is not ours.
constexpr size_t kCacheFileLimit = size_t(64) << 20;

// A fresh answer object of the binding type, owned by `context`.
void* CreateAnswer(soap* context, long type) {
    return soap_instantiate(context, int(type), nullptr, nullptr, nullptr);
}

// Every answer class derives from nothing but has these virtual members; the binding type
// says which class it is, so one switch-free reader serves all through a typed trampoline.
template <class Answer> struct AnswerIo {
    static bool Read(soap* context, void* object) {
        auto* answer = static_cast<Answer*>(object);
        answer->soap_default(context);
        return BeginReceiveWithinBudget(context) == SOAP_OK &&
               answer->soap_get(context, nullptr, nullptr) != nullptr &&
               EndReceiveWithinBudget(context) == SOAP_OK;
    }
    static bool Write(soap* context, const void* object) {
        const auto* answer = static_cast<const Answer*>(object);
        if (soap_begin_send(context) != SOAP_OK) {
            return false;
        }
        answer->soap_serialize(context);
        return answer->soap_put(context, "ns:element-name", "ns:type-name") == SOAP_OK &&
               soap_end_send(context) == SOAP_OK;
    }
};

struct AnswerIoRow {
    long type;
    bool (*read)(soap*, void*);
    bool (*write)(soap*, const void*);
};

#define ANSWER_IO(Class)                                                                                     \
    { SOAP_TYPE_##Class, &AnswerIo<Class>::Read, &AnswerIo<Class>::Write }
constexpr AnswerIoRow kAnswerIo[] = {
    ANSWER_IO(Talkgroups),
    ANSWER_IO(TalkgroupCats),
    ANSWER_IO(ns1__Trs),
    ANSWER_IO(TrsList),
    ANSWER_IO(TrsSites),
    ANSWER_IO(tags),
    ANSWER_IO(modes),
    ANSWER_IO(TrsType),
    ANSWER_IO(TrsFlavor),
    ANSWER_IO(TrsVoice),
    ANSWER_IO(Countries),
    ANSWER_IO(States),
    ANSWER_IO(ns1__StateInfo),
    ANSWER_IO(ns1__CountyInfo),
    ANSWER_IO(ns1__AgencyInfo),
    ANSWER_IO(Freqs),
    ANSWER_IO(searchFreqResults),
    ANSWER_IO(Metros),
    ANSWER_IO(Counties),
    ANSWER_IO(ns1__ZipInfo),
    ANSWER_IO(ns1__fccCallsignDetails),
    ANSWER_IO(fccRadioServiceCodes),
    ANSWER_IO(proxCallsignResults),
    ANSWER_IO(ns1__UserInfo),
};
#undef ANSWER_IO

const AnswerIoRow* FindAnswerIo(long type) {
    for (const AnswerIoRow& row : kAnswerIo) {
        if (row.type == type) {
            return &row;
        }
    }
    return nullptr;
}

char* ContextCopy(std::string& storage, const std::string& value) {
    storage = value;
    return storage.data();
}

} // namespace

AnswerRecords::AnswerRecords() : store_(soap_new1(SOAP_C_UTFSTRING)) {}

AnswerRecords::~AnswerRecords() {
    if (store_ == nullptr) return;
    soap_destroy(store_);
    soap_end(store_);
    soap_free(store_);
}

bool AnswerRecords::TakeFrom(struct soap* context) {
    if (store_ == nullptr || context == nullptr) return false;
    soap_delegate_deletion(context, store_);
    return true;
}

bool CQueryThread::KeepRecords(struct soap* context) {
    records = std::make_unique<AnswerRecords>();
    if (records->TakeFrom(context)) return true;
    records.reset();
    return false;
}

std::string CacheFolderForAccount(const std::string& userName) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(userName.data(), userName.size(), digest, &length, EVP_sha256(), nullptr);
    std::string name;
    char hex[3];
    for (unsigned int index = 0; index < 16 && index < length; ++index) {
        std::snprintf(hex, sizeof hex, "%02x", digest[index]);
        name += hex;
    }
    const std::string base = UserCacheFolder();
    return base.empty() ? std::string() : base + "/RR Cache/" + name;
}

std::string CacheFileName(int recordKind, int paramA, int paramB, const std::string (&texts)[4]) {
    std::string name =
        std::to_string(recordKind) + "_" + std::to_string(paramA) + "_" + std::to_string(paramB);
    for (const std::string& text : texts) {
        std::string part;
        for (unsigned char c : text) {
            if (c == ' ' || c == '_' || c == '.' || c == '\\') {
                continue;
            }
            if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-') {
                part += char(c);
            } else {
                char escaped[4];
                std::snprintf(escaped, sizeof escaped, "%%%02X", c);
                part += escaped;
            }
        }
        name += "_" + (part.empty() ? std::string("0") : part);
    }
    return name + ".xml";
}

void CQueryThread::MakeCacheFileName(void* answerObject) {
    cachePath.clear();
    if (answerObject == nullptr || cacheFolder.empty()) {
        return;
    }
    cachePath = cacheFolder + "/" + CacheFileName(RecordKindOfType(answerType), paramA, paramB, text);
}

int CQueryThread::LoadCachedResponse(void* answerObject) {
    const AnswerIoRow* io = FindAnswerIo(answerType);
    if (answerObject == nullptr || io == nullptr || ownContext == nullptr || !sharedContext) {
        return 0;
    }
    MakeCacheFileName(answerObject);
    struct stat info {};
    if (cachePath.empty() || stat(cachePath.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return 0;
    }
    const time_t now = std::time(nullptr);
    // A file dated in the future was not written by this program as it stands: not used.
    if (info.st_mtime > now) {
        return 0;
    }
    const long long ageDays = static_cast<long long>(now - info.st_mtime) / kSecondsPerDay;
    if (ageDays >= cacheLimitDays) {
        return 0;
    }
    std::string contents;
    if (!ReadWholeFile(cachePath, contents, kCacheFileLimit)) {
        return 0;
    }
    std::istringstream input(contents);
    std::istream* savedInput = ownContext->is;
    ownContext->is = &input;
    // A refused file may read as an answer cut short where it was refused.
    const bool decoded =
        AnswerStatus(ownContext, io->read(ownContext, answerObject) ? SOAP_OK : SOAP_ERR) == SOAP_OK;
    ownContext->is = savedInput;
    if (!decoded) {
        // The object and whatever was decoded into it go with the own context.
        return 0;
    }
    // The answer outlives the own context, as one from the network outlives the call.
    return KeepRecords(ownContext) ? 1 : 0;
}

int CQueryThread::SaveCachedResponse(void* answerObject) {
    const AnswerIoRow* io = FindAnswerIo(answerType);
    if (answerObject == nullptr || io == nullptr || ownContext == nullptr) {
        return 0;
    }
    MakeCacheFileName(answerObject);
    if (cachePath.empty()) {
        return 0;
    }
    std::ostringstream output;
    std::ostream* savedOutput = ownContext->os;
    ownContext->os = &output;
    const bool written = io->write(ownContext, answerObject);
    ownContext->os = savedOutput;
    if (!written) {
        return 0;
    }
    // The answers are the account's own: readable by the user alone, and reached by the
    // writers' walk, so no link someone else could have put on the way leads them elsewhere.
    if (!MakeFolders(cacheFolder, 0700)) return 0;
    return WriteFileAtomically(cachePath, output.str(), 0600, 0600) ? 1 : 0;
}

void CQueryThread::RunQuery() {
    const SoapSession* session = sharedContext.get();
    const WebServiceSettings settings = session ? session->Settings() : WebServiceSettings{};
    authInfo.appKey = ContextCopy(authStrings_[0], settings.appKey);
    authInfo.username = ContextCopy(authStrings_[1], userName);
    authInfo.password = ContextCopy(authStrings_[2], password);
    authInfo.version = ContextCopy(authStrings_[3], kServiceVersion);
    authInfo.style = ContextCopy(authStrings_[4], kServiceStyle);

    ownContext = soap_new1(SOAP_C_UTFSTRING);
    const QueryType* type = FindQueryType(queryType);
    if (type != nullptr && session != nullptr && ownContext != nullptr) {
        PrepareDecodingContext(ownContext, *session);
        answerType = type->answerType;
        // The account's own data is asked afresh every time and never kept on disk.
        const bool cacheable = queryType != query::UserData;
        void* fresh = CreateAnswer(ownContext, answerType);
        if (cacheable && LoadCachedResponse(fresh) == 1) {
            answer = fresh;
            status = SOAP_OK;
        } else if (session->SetupError() != SOAP_OK) {
            status = session->SetupError();
        } else if (!EndpointCarriesCredentialsSafely(settings.endpoint)) {
            // Plain http to a remote host would show the account to anyone on the way.
            status = SOAP_SSL_ERROR;
        } else {
            const std::string action = settings.actionPrefix + "#" + type->operation;
            void* received = nullptr;
            // A refusal of the answer comes first: the answer ended there.
            status =
                AnswerStatus(session->Context(),
                             AnswerDeadlineStatus(session->Context(), type->call(*this, session->Context(),
                                                                                 settings.endpoint.c_str(),
                                                                                 action.c_str(), &received)));
            answer = status == SOAP_OK ? received : nullptr;
            if (status != SOAP_OK) refusal = AnswerRefusal(session->Context());
            if (status == SOAP_OK && cacheable) {
                SaveCachedResponse(answer);
            }
            soap_closesock(session->Context());
            if (answer != nullptr && !KeepRecords(session->Context())) {
                answer = nullptr;
                status = SOAP_EOM;
            }
            // The session keeps nothing of the answer: what a refused one built goes now, and so do
            // the attribute names, namespaces and ids the decoder noted on the way, every answer's.
            soap_destroy(session->Context());
            soap_end(session->Context());
        }
    }
    if (ownContext != nullptr) {
        soap_destroy(ownContext);
        soap_end(ownContext);
        soap_free(ownContext);
        ownContext = nullptr;
    }
    done = true;
    const HWND target = owner;
    Deliver(
        [this, target] { return PostMessage(target, WM_QUERY_DONE, WPARAM(status), LPARAM(this)) != FALSE; });
}
