// Record kinds of the radio database's answers. Each decoded answer reports the type code
// that the generated binding gives its class; those codes change whenever the binding is
// regenerated, while the kinds are stored in the profile (the saved browse path) and select
// what an item of the result tree does. This one table maps the one to the other.
#pragma once

namespace record_kind {
inline constexpr int Talkgroup = 24;
inline constexpr int Talkgroups = 25;
inline constexpr int TalkgroupCat = 26;
inline constexpr int TalkgroupCats = 27;
inline constexpr int TrsSite = 28;
inline constexpr int TrsSites = 29;
inline constexpr int TrsSiteFreq = 30;
inline constexpr int TrsSiteLicense = 32;
inline constexpr int Trs = 34;
inline constexpr int TrsListDef = 35;
inline constexpr int TrsList = 36;
inline constexpr int TrsSysidDef = 37;
inline constexpr int TrsBandplanDef = 39;
inline constexpr int TrsFleetmap = 41;
inline constexpr int TrsType = 43;
inline constexpr int TrsFlavor = 45;
inline constexpr int TrsVoice = 47;
inline constexpr int Freq = 48;
inline constexpr int SearchFreqResult = 49;
inline constexpr int SearchFreqResults = 50;
inline constexpr int Freqs = 51;
inline constexpr int Cat = 53;
inline constexpr int Subcat = 55;
inline constexpr int AgencyInfo = 56;
inline constexpr int CountyInfo = 57;
inline constexpr int StateInfo = 58;
inline constexpr int County = 59;
inline constexpr int Counties = 60;
inline constexpr int States = 63;
inline constexpr int State = 64;
inline constexpr int Metros = 65;
inline constexpr int Metro = 66;
inline constexpr int Countries = 67;
inline constexpr int Country = 68;
inline constexpr int Agency = 70;
inline constexpr int Tags = 73;
inline constexpr int Modes = 75;
inline constexpr int ZipInfo = 77;
inline constexpr int UserInfo = 78;
inline constexpr int FccCallsignDetails = 79;
inline constexpr int FccFrequency = 80;
inline constexpr int FccLocation = 82;
inline constexpr int ProxCallsignResult = 84;
inline constexpr int ProxCallsignResults = 85;
inline constexpr int FccRadioServiceCodes = 87;
} // namespace record_kind

// The record kind of a binding type code; 0 for a type that has none.
int RecordKindOfType(long soapType);
// The binding type code of a record kind; 0 for an unknown kind.
long SoapTypeOfRecordKind(int kind);

// The kind of any decoded answer object (every generated class reports its type).
template <class Record> int RecordKindOf(const Record& record) {
    return RecordKindOfType(record.soap_type());
}
