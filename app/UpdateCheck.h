#pragma once
// The update check: fetches a short text from the maker's server and compares
// the build number in it with this program's build.
#include <QByteArray>
#include <QString>
#include <QUrl>

// The answer "format build version page", fields separated by white space.
struct UpdateAnswer {
    int format = 0;
    int build = 0;
    QString version;
    QString page;
};

// Parses the first 1023 bytes of `body`. False when it does not begin with two
// whole numbers or lacks a field (a garbled answer).
bool ParseUpdateAnswer(const QByteArray& body, UpdateAnswer& out);

class UpdateChecker {
  public:
    // The address: environment variable FOLDERON_UPDATE_URL, else the
    // profile's MySettings/sUpdateCheckURL, else the maker's address.
    UpdateChecker();

    // True when an answer of format 1 was read. Verbose reports every
    // outcome; silent shows only a newer build, through the notice dialog.
    bool CheckForUpdate(bool verbose);

    QUrl url;
    int timeoutMs = 10000;  // the whole check, however the server trickles
    // The most of an answer that is read; a longer one is cut off there.
    static constexpr int kMaxAnswer = 1024;

    static QUrl DefaultUrl();
    static constexpr const char* kUserAgent = "HTTP Get Application version info";
};
