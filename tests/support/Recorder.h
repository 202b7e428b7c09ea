// SPDX-License-Identifier: MIT
#pragma once

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QList>
#include <QString>
#include <QStringList>
#include <QThread>
#include <cstdlib>

// Stand-ins for xdg-open and wine, put first on PATH, that record each start
// (their name, WINEPREFIX, then every argument) into a folder.
class Recorder {
public:
    explicit Recorder(const QString& folder)
        : m_bin(folder + "/bin"), m_records(folder + "/records") {
        QDir().mkpath(m_bin);
        QDir().mkpath(m_records);
        ::setenv("QV_RECORD_DIR", QFile::encodeName(m_records).constData(), 1);
        const QByteArray path = QFile::encodeName(m_bin) + ':' + qgetenv("PATH");
        ::setenv("PATH", path.constData(), 1);
    }

    // Makes a recording program of that name.
    void add(const QString& name) const {
        QFile script(m_bin + '/' + name);
        script.open(QIODevice::WriteOnly);
        script.write(
            "#!/bin/sh\n"
            "tmp=\"$QV_RECORD_DIR/.$$.tmp\"\n"
            "{ printf '%s\\0' \"${0##*/}\" \"WINEPREFIX=$WINEPREFIX\"\n"
            "  for a in \"$@\"; do printf '%s\\0' \"$a\"; done; } > \"$tmp\"\n"
            "mv \"$tmp\" \"$QV_RECORD_DIR/${0##*/}.$$\"\n");
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    // Waits until count starts are recorded (10 seconds at most) and returns
    // each as its words: name, "WINEPREFIX=...", arguments.
    QList<QStringList> waitFor(int count) const {
        QDeadlineTimer deadline(10000);
        QStringList files;
        do {
            files = QDir(m_records).entryList(QDir::Files, QDir::Name);
            if (files.size() >= count) {
                break;
            }
            QThread::msleep(5);
        } while (!deadline.hasExpired());
        QList<QStringList> starts;
        for (const QString& file : files) {
            QFile record(m_records + '/' + file);
            record.open(QIODevice::ReadOnly);
            QStringList words;
            for (const QByteArray& word : record.readAll().split('\0')) {
                words.append(QString::fromUtf8(word));
            }
            words.removeLast();  // after the last NUL
            starts.append(words);
        }
        return starts;
    }

    // The starts recorded so far, without waiting.
    int count() const { return QDir(m_records).entryList(QDir::Files).size(); }

    const QString& bin() const { return m_bin; }

private:
    QString m_bin;
    QString m_records;
};
