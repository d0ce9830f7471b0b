/*
 * Stores JSON objects as compact text in the application profile and parses them back, with name
 * as the section and part as the key; both directions refuse a null or empty name.
 */
#include "mfc/precompiled.h"

#include "toolkit/saved_state.h"

#include "dravik/scan_app.h"

#include <QJsonDocument>

namespace toolkit_detail {

bool LoadSavedState(const char* name, const char* part, QJsonObject& state) {
    state = QJsonObject();
    if (!name || !*name) return false;
    const std::string text = CScanApp::GetScanApp()->GetProfileStringA(name, part, "");
    // A missing key reads as the empty default, so it counts as nothing saved.
    if (text.empty()) return false;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(text), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) return false;
    state = document.object();
    return true;
}

bool SaveState(const char* name, const char* part, const QJsonObject& state) {
    if (!name || !*name) return false;
    // Compact JSON has no line breaks, which keeps the profile value on one line.
    const QByteArray text = QJsonDocument(state).toJson(QJsonDocument::Compact);
    return CScanApp::GetScanApp()->WriteProfileStringA(name, part, text.constData()) != FALSE;
}

} // namespace toolkit_detail
