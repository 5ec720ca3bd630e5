/*
 * Accepts SMTP conversations on a loopback port and keeps the mail it receives, so that a test can
 * send to it and look at the result. The constructor starts a thread that owns the QTcpServer and
 * passes one connection at a time to Serve, so a second client waits until the first has ended.
 * Finished mails reach the test through Received, guarded by Lock; Stop ends the accept loop.
 */
#pragma once
// A small SMTP server for tests.
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <atomic>
#include <future>
#include <mutex>
#include <thread>

namespace vltest {

// An SMTP server on a loopback port, served by its own thread; refuses the given recipients.
class SmtpSink {
public:
    struct Mail { QStringList Rcpt; QByteArray Data; };

    explicit SmtpSink(QStringList refused = {}) : Refused(std::move(refused))
    {
        std::promise<quint16> port;
        // Started in the body, not the initializer list, so that Stop, Lock and Received, declared
        // after Thread, are already constructed when the thread uses them.
        Thread = std::thread([this, &port] {
            QTcpServer server;
            server.listen(QHostAddress::LocalHost, 0);
            port.set_value(server.serverPort());
            while (!Stop)
                if (server.waitForNewConnection(20))
                    if (QTcpSocket* s = server.nextPendingConnection()) { Serve(*s); delete s; }
        });
        // Blocks until the thread has called listen, so a client can connect as soon as the
        // constructor returns.
        Port = port.get_future().get();
    }
    ~SmtpSink() { Stop = true; Thread.join(); }
    QList<Mail> Mails() { std::lock_guard l(Lock); return Received; }
    quint16 Port = 0;

private:
    void Serve(QTcpSocket& s)
    {
        s.write("220 sink ESMTP\r\n");
        QByteArray buf;
        Mail cur;
        bool data = false;
        while (s.state() == QAbstractSocket::ConnectedState) {
            if (!s.waitForReadyRead(5000)) return;
            buf += s.readAll();
            for (qsizetype eol; (eol = buf.indexOf("\r\n")) >= 0;) {
                if (data) {
                    // The mail ends at a line holding a single dot. For "Hi\r\n.\r\n" end is 2:
                    // Data keeps the 4 bytes "Hi\r\n", and 7 bytes leave the buffer.
                    const qsizetype end = buf.indexOf("\r\n.\r\n");
                    if (end < 0) break;
                    cur.Data = buf.left(end + 2);
                    buf.remove(0, end + 5);
                    { std::lock_guard l(Lock); Received << cur; }
                    cur = {};
                    data = false;
                    s.write("250 queued\r\n");
                    continue;
                }
                const QString line = QString::fromUtf8(buf.left(eol));
                buf.remove(0, eol + 2);
                const QString cmd = line.left(4).toUpper();
                const QString arg = line.section(':', 1).trimmed().remove('<').remove('>').section(' ', 0, 0);
                if (cmd == "EHLO" || cmd == "HELO") s.write("250 sink\r\n");
                else if (cmd == "MAIL") { cur = {}; s.write("250 OK\r\n"); }
                else if (cmd == "RCPT") {
                    if (Refused.contains(arg)) s.write("550 no such user\r\n");
                    else { cur.Rcpt << arg; s.write("250 OK\r\n"); }
                } else if (cmd == "DATA") { data = true; s.write("354 go ahead\r\n"); }
                else if (cmd == "QUIT") { s.write("221 bye\r\n"); s.waitForBytesWritten(1000); return; }
                else s.write("250 OK\r\n");
            }
            s.waitForBytesWritten(1000);
        }
    }
    QStringList Refused;
    std::atomic<bool> Stop{false};
    std::thread Thread;
    std::mutex Lock;
    QList<Mail> Received;
};

} // namespace vltest
