#include "app/UpdateCheck.h"

#include "app/dialogs/ModalDialogs.h"

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QEventLoop>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPushButton>
#include <QSettings>
#include <QTimer>
#include <QVBoxLayout>

#include "app/AppStrings.h"
#include "app/ShellServices.h"
#include "app/settings/Settings.h"
#include "app/settings/ShellOptions.h"

namespace {

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// One "%d": optional sign and digits after white space.
bool ReadInt(const char*& p, const char* end, int& out) {
    while (p < end && IsSpace(*p)) ++p;
    const char* start = p;
    bool neg = false;
    if (p < end && (*p == '+' || *p == '-')) neg = *p++ == '-';
    long long v = 0;
    const char* digits = p;
    while (p < end && *p >= '0' && *p <= '9') {
        if (v < 1000000000LL) v = v * 10 + (*p - '0');
        ++p;
    }
    if (p == digits) {
        p = start;
        return false;
    }
    out = static_cast<int>(neg ? -v : v);
    return true;
}

// One "%s": a word after white space.
bool ReadWord(const char*& p, const char* end, QString& out) {
    while (p < end && IsSpace(*p)) ++p;
    const char* start = p;
    while (p < end && !IsSpace(*p) && *p != '\0') ++p;
    if (p == start) return false;
    out = QString::fromUtf8(start, p - start);
    return true;
}

void Say(int id, shell::Icon icon = shell::Icon::None) {
    shell::services().messages->Show(shell::Str(id), shell::Buttons::Ok, icon);
}

// Dialog 185: the notice of a newer version with its "do not notify" box.
int RunNoticeDialog(bool& dontNotify) {
    CNewVersionNoticeDialog dlg;
    const int result = dlg.DoModal();
    // The box counts however the dialog ended.
    dontNotify = dlg.Control<QCheckBox>(1091)->isChecked();
    return result;
}

}  // namespace

bool ParseUpdateAnswer(const QByteArray& body, UpdateAnswer& out) {
    const char* p = body.constData();
    const char* end = p + std::min<qsizetype>(body.size(), 1023);
    // The answer ends at a zero byte, as a C string would.
    for (const char* q = p; q < end; ++q) {
        if (*q == '\0') {
            end = q;
            break;
        }
    }
    UpdateAnswer a;
    if (!ReadInt(p, end, a.format) || !ReadInt(p, end, a.build)) return false;
    if (!ReadWord(p, end, a.version) || !ReadWord(p, end, a.page)) return false;
    out = a;
    return true;
}

QUrl UpdateChecker::DefaultUrl() {
    return QUrl(QStringLiteral("http://update.zuziroreraz.example/folderon3/version.txt"));
}

UpdateChecker::UpdateChecker() {
    const QByteArray env = qgetenv("FOLDERON_UPDATE_URL");
    if (!env.isEmpty()) {
        url = QUrl(QString::fromUtf8(env));
        return;
    }
    auto profile = settings::OpenProfile();
    const QString stored = profile->value(QStringLiteral("MySettings/sUpdateCheckURL")).toString();
    url = stored.isEmpty() ? DefaultUrl() : QUrl(stored);
}

bool UpdateChecker::CheckForUpdate(bool verbose) {
    QByteArray body;
    int status = 0;
    {
        QNetworkAccessManager nam;
        nam.setProxy(QNetworkProxy::NoProxy);
        QNetworkRequest req(url);
        req.setHeader(QNetworkRequest::UserAgentHeader, QString::fromLatin1(kUserAgent));
        QNetworkReply* reply = nam.get(req);
        // Only the first KB is ever looked at: Qt holds no more than that, and
        // the transfer stops once it is here.
        reply->setReadBufferSize(kMaxAnswer);
        QObject::connect(reply, &QNetworkReply::redirected, [&body] { body.clear(); });
        QObject::connect(reply, &QNetworkReply::readyRead, [reply, &body] {
            body += reply->read(kMaxAnswer - body.size());
            if (body.size() >= kMaxAnswer) reply->abort();
        });
        // One limit for the whole check: a server that trickles its answer
        // keeps it no longer than one that says nothing.
        bool timedOut = false;
        QTimer timer;
        timer.setSingleShot(true);
        QObject::connect(&timer, &QTimer::timeout, [reply, &timedOut] {
            timedOut = true;
            reply->abort();
        });
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        // The window stays painted but takes no input while the check runs.
        if (!reply->isFinished()) {
            timer.start(timeoutMs);
            loop.exec(QEventLoop::ExcludeUserInputEvents);
        }
        const QVariant code = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        status = code.isValid() && !timedOut ? code.toInt() : 0;
        if (status > 0 && body.size() < kMaxAnswer) body += reply->read(kMaxAnswer - body.size());
        reply->disconnect();
        reply->deleteLater();
    }
    // No answer at all (no network, refused, timed out) or a server error.
    if (status == 0 || status > 300) {
        if (verbose) Say(252);
        return false;
    }
    UpdateAnswer a;
    // Only an http or https page is ever handed on: anything else in the
    // answer counts as garbled.
    if (!ParseUpdateAnswer(body, a) || a.format != 1) {
        if (verbose) Say(251);
        return false;
    }
    const QUrl page(a.page, QUrl::StrictMode);
    const QString scheme = page.scheme().toLower();
    if (!page.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")) ||
        page.host().isEmpty()) {
        if (verbose) Say(251);
        return false;
    }
    if (a.build > shell::kBuildNumber) {
        if (verbose) {
            if (shell::services().messages->Show(shell::Str(253), shell::Buttons::YesNo,
                                                 shell::Icon::None) == shell::Answer::Yes) {
                shell::services().desktop->OpenUrl(page);
            }
        } else {
            bool dontNotify = false;
            if (RunNoticeDialog(dontNotify) == QDialog::Accepted) {
                shell::services().desktop->OpenUrl(page);
            }
            if (dontNotify) shellOptions().bCheckNewVersionAtStart = 0;
        }
        return true;
    }
    if (verbose) Say(250, shell::Icon::Information);
    return true;
}
