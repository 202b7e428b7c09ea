// SPDX-License-Identifier: MIT
#include "HostError.h"

#include <QCoreApplication>
#include <cerrno>
#include <cstring>

namespace {

// The reasons a player meets, by error number. Several numbers share a text
// where the player could do nothing different about them.
struct Reason {
    int error;
    // The Japanese source text, which reasonText() translates at each call. The marker's context
    // must stay "HostError", the one that tr() of this class looks in.
    const char* text;
};
// An error number without an entry here gets the general text with its number from reasonText().
constexpr Reason kReasons[] = {
    {ENOSPC, QT_TRANSLATE_NOOP("HostError", "ディスクの空き容量が足りません")},
    {EDQUOT, QT_TRANSLATE_NOOP("HostError", "ディスクの空き容量が足りません")},
    {EFBIG, QT_TRANSLATE_NOOP("HostError", "ファイルが大きすぎます")},
    {EACCES, QT_TRANSLATE_NOOP("HostError", "アクセスする権限がありません")},
    {EPERM, QT_TRANSLATE_NOOP("HostError", "アクセスする権限がありません")},
    {EROFS, QT_TRANSLATE_NOOP("HostError", "読み取り専用のファイル システムです")},
    {ENOENT, QT_TRANSLATE_NOOP("HostError", "ファイルまたはフォルダが見つかりません")},
    {EEXIST, QT_TRANSLATE_NOOP("HostError", "同じ名前のファイルまたはフォルダが既にあります")},
    {ENOTEMPTY, QT_TRANSLATE_NOOP("HostError", "フォルダが空ではありません")},
    {EISDIR, QT_TRANSLATE_NOOP("HostError", "ファイルではなくフォルダです")},
    {ENOTDIR, QT_TRANSLATE_NOOP("HostError", "フォルダではありません")},
    {ENAMETOOLONG, QT_TRANSLATE_NOOP("HostError", "名前が長すぎます")},
    {EMLINK, QT_TRANSLATE_NOOP("HostError", "リンクが多すぎます")},
    {ELOOP, QT_TRANSLATE_NOOP("HostError", "リンクが多すぎます")},
    {EIO, QT_TRANSLATE_NOOP("HostError", "入出力エラーが発生しました")},
    {EBUSY, QT_TRANSLATE_NOOP("HostError", "ほかのプログラムが使用中です")},
    {EXDEV, QT_TRANSLATE_NOOP("HostError", "別のドライブへは移動できません")},
};

// Builds the text of what(). A failure without a host path, such as a missing drive, leaves the
// brackets empty.
QString whatText(HostOperation operation, const QString& windowsPath, const QString& hostPath,
                 const QString& reason) {
    return hostOperationName(operation) + QLatin1String(": ") + windowsPath + QLatin1String(" (") +
           hostPath + QLatin1String("): ") + reason;
}

}  // namespace

// The base class is initialised before the members, so whatText() reads both paths before they are
// moved away. The two texts differ: for ENOSPC, what() ends in the system's name and strerror()
// text, while m_message holds the short text from the table.
HostError::HostError(HostOperation operation, QString windowsPath, QString hostPath, int error)
    : std::runtime_error(whatText(operation, windowsPath, hostPath,
                                  systemName(error) + QLatin1String(" (") +
                                      QString::fromLocal8Bit(std::strerror(error)) +
                                      QLatin1Char(')'))
                             .toStdString()),
      m_operation(operation),
      m_windowsPath(std::move(windowsPath)),
      m_hostPath(std::move(hostPath)),
      m_message(reasonText(error)),
      m_error(error) {}

// The message serves both what() and message(), and is copied into the first before it is moved.
// m_error keeps its default of 0, by which userText() knows that there is no system name to add.
HostError::HostError(HostOperation operation, QString windowsPath, QString hostPath,
                     QString message)
    : std::runtime_error(whatText(operation, windowsPath, hostPath, message).toStdString()),
      m_operation(operation),
      m_windowsPath(std::move(windowsPath)),
      m_hostPath(std::move(hostPath)),
      m_message(std::move(message)) {}

QString HostError::reasonText(int error) {
    for (const Reason& reason : kReasons) {
        if (reason.error == error) {
            return tr(reason.text);
        }
    }
    return tr("システムのエラー (番号 %1)").arg(error);
}

QString HostError::systemName(int error) {
    // A glibc function that returns null for a number it does not know. The names are plain ASCII
    // and do not change with the locale, unlike the text of strerror().
    if (const char* name = strerrorname_np(error)) {
        return QString::fromLatin1(name);
    }
    return QString::number(error);
}

// Each part stands on its own CRLF line, and one with nothing to say is left out.
QString HostError::userText() const {
    QString result = hostOperationSentence(m_operation);
    if (!m_windowsPath.isEmpty()) {
        result += QLatin1String("\r\n") + tr("場所: ") + m_windowsPath;
    }
    // A host path equal to the Windows path would only repeat the line above.
    if (!m_hostPath.isEmpty() && m_hostPath != m_windowsPath) {
        result += QString::fromUtf8("\r\n(") + m_hostPath + QLatin1Char(')');
    }
    if (!m_message.isEmpty()) {
        result += QLatin1String("\r\n") + tr("理由: ") + m_message;
        // An error outside the table, such as EINVAL (22 on Linux), reads "システムのエラー (番号 22)
        // (EINVAL)" when untranslated: the number comes from reasonText(), the name from here.
        if (m_error != 0) {
            result += QLatin1String(" (") + systemName(m_error) + QLatin1Char(')');
        }
    }
    return result;
}
