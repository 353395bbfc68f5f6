// The update check against a loopback HTTP server with canned replies.
#include <QCheckBox>
#include <QCoreApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <gtest/gtest.h>

#include "AppFakes.h"
#include "app/AppStrings.h"
#include "app/UpdateCheck.h"
#include "app/settings/ShellOptions.h"

namespace {

// Answers every request with one canned reply (or none at all) and keeps the
// request's head.
class CannedServer {
  public:
    // With answer false the server still accepts the connection and reads the request, but sends
    // nothing and leaves the connection open, so the client can end only by its own time limit.
    explicit CannedServer(QByteArray reply, bool answer = true)
        : reply_(std::move(reply)), answer_(answer) {
        // Port 0 lets the system pick a free port; Url() reads the chosen one back, so several
        // servers can run side by side.
        server_.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server_, &QTcpServer::newConnection, [this] {
            // One newConnection signal may stand for several waiting connections, so the queue is
            // drained here. The sockets stay children of server_ and go with it.
            while (QTcpSocket* s = server_.nextPendingConnection()) {
                QObject::connect(s, &QTcpSocket::readyRead, [this, s] {
                    request += s->readAll();
                    // The head may come in several reads, so nothing is sent before the blank line
                    // that ends it. A silent server stops here too, and its count stays 0.
                    if (!request.contains("\r\n\r\n") || !answer_) return;
                    ++requests;
                    s->write(reply_);
                    s->flush();
                    // The socket closes only after the reply still in its buffer has gone out, so
                    // the client gets the whole body first.
                    s->disconnectFromHost();
                });
            }
        });
    }
    QUrl Url(const char* path = "/folderon3/version.txt") const {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(server_.serverPort()).arg(path));
    }
    QByteArray request;
    int requests = 0;

  private:
    QTcpServer server_;
    QByteArray reply_;
    bool answer_;
};

// The length is taken from the body, so a 16-byte body gives "Content-Length: 16". Each header
// line in extra must bring its own CRLF, because the next header is appended straight after it.
QByteArray Reply(int status, const QByteArray& body, const QByteArray& extra = {}) {
    return "HTTP/1.1 " + QByteArray::number(status) + " X\r\nContent-Type: text/plain\r\n" +
           extra + "Content-Length: " + QByteArray::number(body.size()) +
           "\r\nConnection: close\r\n\r\n" + body;
}

}  // namespace

TEST(UpdateCheck, ParsesTheAnswerLikeScanf) {
    UpdateAnswer a;
    // Any white space separates the four fields, line breaks included, and a leading plus sign is
    // accepted: "+1" reads as 1. The third field, "v", is not checked here.
    ASSERT_TRUE(ParseUpdateAnswer("  +1\n8\nv\nhttp://h/p", a));
    EXPECT_EQ(a.format, 1);
    EXPECT_EQ(a.build, 8);
    EXPECT_EQ(a.page, "http://h/p");
    EXPECT_FALSE(ParseUpdateAnswer("abc", a));
    EXPECT_FALSE(ParseUpdateAnswer("", a));
    // Three fields are not enough: without a page the answer is rejected.
    EXPECT_FALSE(ParseUpdateAnswer("1 8 v", a));
    // Only the first 1023 bytes count.
    QByteArray longBody = "1 8 v http://h/p " + QByteArray(2000, 'x');
    // The answer lies in the first 17 bytes, so cutting off the padding does no harm.
    EXPECT_TRUE(ParseUpdateAnswer(longBody, a));
    // Here the blanks use up all 1023 bytes, so the answer starts just past the cut and is not
    // seen.
    EXPECT_FALSE(ParseUpdateAnswer(QByteArray(1023, ' ') + "1 8 v http://h/p", a));
}

TEST(UpdateCheck, Outcomes) {
    // Reply sends the row's bytes, Silent takes the request without answering, and Refused aims
    // the check at a port where nobody listens.
    enum class Server { Reply, Refused, Silent };
    struct Case {
        const char* what;
        Server server;
        QByteArray reply;
        bool verbose;
        int noticeResult;  // the notice dialog's button (silent, newer build)
        bool tick;         // its check box
        int message;       // string shown (0: none)
        // True when the answer could be read, whether or not the build is newer; false for a bad
        // answer or a failed transfer.
        bool returns;
        bool opens;
        // The option starts each row at 1 and ends at 0 only in the row that ticks the notice's
        // box.
        uint8_t checkAtStartAfter;
    };
    const QByteArray newer = Reply(200, "1 8 3.0.8 http://example.org/new\r\n");
    // Build 7 counts as up to date and build 8 as newer. Verbose rows expect one message: 250 for
    // up to date, 253 for a newer build, 251 for an unusable answer, 252 for a failed transfer.
    // Silent rows expect none, not even after an error.
    const Case cases[] = {
        {"up to date, verbose", Server::Reply, Reply(200, "1 7 3.0.7 http://h/p"), true, 0, false, 250, true, false, 1},
        {"up to date, silent", Server::Reply, Reply(200, "1 7 3.0.7 http://h/p"), false, 0, false, 0, true, false, 1},
        {"newer, verbose, Yes", Server::Reply, newer, true, 0, false, 253, true, true, 1},
        {"newer, silent, はい", Server::Reply, newer, false, QDialog::Accepted, false, 0, true, true, 1},
        {"newer, silent, box and いいえ", Server::Reply, newer, false, QDialog::Rejected, true, 0, true, false, 0},
        {"white space and sign", Server::Reply, Reply(200, "  +1\n8\nv\nhttp://h/p"), true, 0, false, 253, true, true, 1},
        {"format 2", Server::Reply, Reply(200, "2 8 x y"), true, 0, false, 251, false, false, 1},
        {"garbled", Server::Reply, Reply(200, "abc"), true, 0, false, 251, false, false, 1},
        {"empty", Server::Reply, Reply(200, ""), true, 0, false, 251, false, false, 1},
        {"garbled, silent", Server::Reply, Reply(200, "abc"), false, 0, false, 0, false, false, 1},
        {"no page", Server::Reply, Reply(200, "1 8 v"), true, 0, false, 251, false, false, 1},
        {"file page", Server::Reply, Reply(200, "1 8 v file:///bin/sh"), true, 0, false, 251, false, false, 1},
        {"program page, silent", Server::Reply, Reply(200, "1 8 v /usr/bin/xterm"), false, QDialog::Accepted, false, 0, false, false, 1},
        {"300 counts", Server::Reply, Reply(300, "1 7 v http://h/p"), true, 0, false, 250, true, false, 1},
        {"404", Server::Reply, Reply(404, "1 8 v http://h/p"), true, 0, false, 252, false, false, 1},
        {"500", Server::Reply, Reply(500, ""), true, 0, false, 252, false, false, 1},
        {"500, silent", Server::Reply, Reply(500, ""), false, 0, false, 0, false, false, 1},
        {"refused", Server::Refused, {}, true, 0, false, 252, false, false, 1},
        {"no answer in time", Server::Silent, {}, true, 0, false, 252, false, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        appfakes::Guard guard;
        shellOptions().bCheckNewVersionAtStart = 1;
        guard.messages.answers = {shell::Answer::Yes};
        // Plays the user in the notice dialog: sets the check box, if the dialog has one, then
        // returns the row's button as the dialog's result.
        guard.dialogs.script = [&c](QDialog& dlg) {
            if (auto* box = dlg.findChild<QCheckBox*>("1091")) box->setChecked(c.tick);
            return c.noticeResult;
        };
        CannedServer server(c.reply, c.server != Server::Silent);
        UpdateChecker checker;
        checker.url = server.Url();
        checker.timeoutMs = 300;
        if (c.server == Server::Refused) {
            QTcpServer probe;
            probe.listen(QHostAddress::LocalHost, 0);
            // The port must be read before close(), since a server that is not listening reports
            // port 0. After close() nothing listens there and the connection is refused.
            checker.url.setPort(probe.serverPort());
            probe.close();
        }
        EXPECT_EQ(checker.CheckForUpdate(c.verbose), c.returns);
        if (c.message) {
            // An assertion rather than an expectation, because shown[0] is read next; a failure
            // here also ends the remaining rows.
            ASSERT_EQ(guard.messages.shown.size(), 1);
            EXPECT_EQ(guard.messages.shown[0], shell::Str(c.message));
        } else {
            EXPECT_TRUE(guard.messages.shown.isEmpty());
        }
        // The notice belongs to silent checks that found a usable newer build. The row "program
        // page, silent" contains " 8 " but returns false, so its dialog must not appear even
        // though the script would accept it.
        const bool noticeShown = !c.verbose && c.reply.contains(" 8 ") && c.returns;
        EXPECT_EQ(guard.dialogs.ran.contains("CNewVersionNoticeDialog"), noticeShown);
        EXPECT_EQ(!guard.desktop.opened.empty(), c.opens);
        EXPECT_EQ(shellOptions().bCheckNewVersionAtStart, c.checkAtStartAfter);
        if (c.server == Server::Reply) {
            // One GET of the path with the program's agent name.
            EXPECT_TRUE(server.request.startsWith("GET /folderon3/version.txt HTTP/1.1\r\n"))
                << server.request.toStdString();
            EXPECT_TRUE(server.request.contains(
                "User-Agent: HTTP Get Application version info\r\n"));
            // Exactly one request, also after a 404 or 500: the check does not try again.
            EXPECT_EQ(server.requests, 1);
        }
    }
}

TEST(UpdateCheck, FollowsARedirect) {
    appfakes::Guard guard;
    CannedServer target(Reply(200, "1 7 v http://h/p"));
    // The target is built first because its port goes into the Location header. Message 250 can
    // then only come from the target's "1 7" answer, as this reply has an empty body.
    CannedServer first(Reply(301, "", "Location: " + target.Url().toEncoded() + "\r\n"));
    UpdateChecker checker;
    checker.url = first.Url();
    EXPECT_TRUE(checker.CheckForUpdate(true));
    ASSERT_EQ(guard.messages.shown.size(), 1);
    EXPECT_EQ(guard.messages.shown[0], shell::Str(250));
}

TEST(UpdateCheck, TheAddressComesFromTheEnvironmentThenTheProfile) {
    appfakes::Guard guard;
    // Cleared first, since the variable may already be set in the environment the tests run in.
    qunsetenv("FOLDERON_UPDATE_URL");
    EXPECT_EQ(UpdateChecker().url, UpdateChecker::DefaultUrl());
    qputenv("FOLDERON_UPDATE_URL", "http://127.0.0.1:9/v.txt");
    // A new checker is made for each comparison because the address is settled when it is
    // constructed.
    EXPECT_EQ(UpdateChecker().url, QUrl("http://127.0.0.1:9/v.txt"));
    qunsetenv("FOLDERON_UPDATE_URL");
}

namespace {

// Sends the head of a reply at once and then its body a piece at a time:
// `piece` bytes every `everyMs` (0: as fast as the connection takes them),
// `pieces` at most, then closes. Counts what it sent and notes when the
// client hung up first.
class TricklingServer {
  public:
    TricklingServer(int piece, int everyMs, int pieces) : piece_(piece), pieces_(pieces) {
        server_.listen(QHostAddress::LocalHost, 0);
        // The interval also selects the mode: above 0 the timer paces the pieces, while at 0 it is
        // never started and bytesWritten asks for the next one.
        timer_.setInterval(everyMs);
        QObject::connect(&server_, &QTcpServer::newConnection, [this] {
            socket_ = server_.nextPendingConnection();
            QObject::connect(socket_, &QTcpSocket::readyRead, [this] {
                request_ += socket_->readAll();
                // Once started_ is set, further input cannot trigger a second head.
                if (started_ || !request_.contains("\r\n\r\n")) return;
                started_ = true;
                socket_->write("HTTP/1.1 200 X\r\nContent-Type: text/plain\r\nContent-Length: " +
                               QByteArray::number(qint64(piece_) * pieces_) + "\r\n\r\n");
                SendPiece();
                if (timer_.interval()) timer_.start();
            });
            QObject::connect(socket_, &QTcpSocket::bytesWritten, [this] {
                // Waiting for an empty buffer keeps at most one piece queued in the socket, so a
                // client that stops reading also stops the sending.
                if (!timer_.interval() && socket_->bytesToWrite() == 0) SendPiece();
            });
            const auto ended = [this] {
                // When the server closes by itself, sent_ already equals pieces_, so only an end
                // before the last piece counts as the client's doing.
                if (sent_ < pieces_) hungUp = true;
                Stop();
            };
            QObject::connect(socket_, &QTcpSocket::disconnected, ended);
            QObject::connect(socket_, &QTcpSocket::errorOccurred, ended);
        });
        QObject::connect(&timer_, &QTimer::timeout, [this] { SendPiece(); });
    }
    QUrl Url() const {
        return QUrl(QStringLiteral("http://127.0.0.1:%1/v.txt").arg(server_.serverPort()));
    }
    // Waits (at most `ms`) for the connection to end.
    void WaitForEnd(int ms) {
        // Server and test share a thread, so the client's hang-up is noticed only while events are
        // processed here.
        QElapsedTimer clock;
        clock.start();
        while (!done && clock.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    // Counts bytes handed to the socket, which may be more than the client has received.
    qint64 BytesSent() const { return qint64(sent_) * piece_; }
    bool hungUp = false;
    bool done = false;

  private:
    void SendPiece() {
        if (done || !socket_) return;
        // The close takes one call more than the pieces: with 25 pieces, the 26th call ends the
        // connection.
        if (sent_ == pieces_) {
            socket_->disconnectFromHost();
            Stop();
            return;
        }
        // A first piece with room for it opens with a whole answer; the rest
        // is padding.
        QByteArray data(piece_, ' ');
        const QByteArray answer = "1 7 v http://h/p";
        // The answer is 16 bytes long, so one-byte pieces carry nothing but blanks, while a 64 KB
        // piece starts with the full answer.
        if (sent_ == 0 && piece_ >= answer.size()) data.replace(0, answer.size(), answer);
        socket_->write(data);
        ++sent_;
    }
    void Stop() {
        done = true;
        timer_.stop();
    }

    QTcpServer server_;
    QTcpSocket* socket_ = nullptr;
    QTimer timer_;
    QByteArray request_;
    int piece_;
    int pieces_;
    int sent_ = 0;
    bool started_ = false;
};

}  // namespace

// A server that trickles a byte every 0.4 s holds the check no longer than
// its limit, and the check counts as unanswered.
TEST(UpdateCheck, TheLimitHoldsForTheWholeCheck) {
    appfakes::Guard guard;
    // The first byte goes out at once and the other 24 take 9.6 s. The gaps of 0.4 s stay below
    // the 1 s limit, so a limit that restarted with each byte would not end the check in time.
    TricklingServer server(1, 400, 25);
    UpdateChecker checker;
    checker.url = server.Url();
    checker.timeoutMs = 1000;
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(checker.CheckForUpdate(true));
    EXPECT_LT(clock.elapsed(), 3000);
    ASSERT_EQ(guard.messages.shown.size(), 1);
    EXPECT_EQ(guard.messages.shown[0], shell::Str(252));
    server.WaitForEnd(3000);
    EXPECT_TRUE(server.hungUp);
}

// A long answer is read as far as its first KB, and the transfer stops there.
TEST(UpdateCheck, ALongAnswerIsCutAtOneKilobyte) {
    appfakes::Guard guard;
    constexpr int kPiece = 64 * 1024;
    constexpr int kPieces = 1024;  // 64 MB in all
    TricklingServer server(kPiece, 0, kPieces);
    UpdateChecker checker;
    checker.url = server.Url();
    checker.timeoutMs = 5000;
    // The answer sits at the start of the first piece, so the check succeeds although most of the
    // announced length never arrives.
    EXPECT_TRUE(checker.CheckForUpdate(true));
    ASSERT_EQ(guard.messages.shown.size(), 1);
    EXPECT_EQ(guard.messages.shown[0], shell::Str(250));
    server.WaitForEnd(5000);
    EXPECT_TRUE(server.hungUp);
    // A quarter is 16 MB. The bound is loose because data already in the connection's buffers
    // counts as sent when the client hangs up.
    EXPECT_LT(server.BytesSent(), qint64(kPiece) * kPieces / 4);
}
