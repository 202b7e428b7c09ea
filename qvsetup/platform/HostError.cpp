// SPDX-License-Identifier: MIT
#include "HostError.h"

namespace {

// What the user is told failed, by operation name. An operation that is not
// listed is named as it stands.
QString failureSentence(const QString& operation) {
    struct Entry {
        const char* operation;
        const char* sentence;
    };
    static const Entry kEntries[] = {
        {"CopyFile", "ファイルをコピーできませんでした。"},
        {"DeleteFile", "ファイルを削除できませんでした。"},
        {"CreateFolder", "フォルダを作成できませんでした。"},
        {"SetFileAttributes", "ファイルの属性を変更できませんでした。"},
        {"GetFolder", "フォルダの内容を読み取れませんでした。"},
        {"ReadTree", "このゲームのフォルダはインストールできません。"},
        {"GetFreeSpace", "ドライブの空き容量を調べられませんでした。"},
        {"ReadProfile", "設定ファイルを読み取れませんでした。"},
        {"WriteProfile", "設定ファイルに書き込めませんでした。"},
        {"Run", "ファイルを開けませんでした。"},
        {"StartProgram", "プログラムを起動できませんでした。"},
        {"CreateShortcut", "ショートカットを作成できませんでした。"},
        {"DeleteShortcut", "ショートカットを削除できませんでした。"},
        {"LockInstall", "インストールの重複を防ぐロックを取得できませんでした。"},
        {"CreatePrefix", "Wine の環境を作成できませんでした。"},
        {"GetFolderPath", "特殊フォルダを調べられませんでした。"},
        {"GetModuleFileName", "インストーラのフォルダを調べられませんでした。"},
        {"LoadLibrary", "音楽変換ライブラリを読み込めませんでした。"},
        {"GetProcAddress", "音楽変換ライブラリに関数 OggToWavQv がありません。"},
        {"OggToWavQv", "音楽ファイルを変換できませんでした。"},
    };
    for (const Entry& entry : kEntries) {
        if (operation == QLatin1String(entry.operation)) {
            return QString::fromUtf8(entry.sentence);
        }
    }
    return QString::fromUtf8("操作「%1」に失敗しました。").arg(operation);
}

}  // namespace

HostError::HostError(QString operation, QString windowsPath, QString hostPath, QString message)
    : std::runtime_error((operation + QLatin1String(": ") + windowsPath + QLatin1String(" (") +
                          hostPath + QLatin1String("): ") + message)
                             .toStdString()),
      m_operation(std::move(operation)),
      m_windowsPath(std::move(windowsPath)),
      m_hostPath(std::move(hostPath)),
      m_message(std::move(message)) {}

QString HostError::userText() const {
    QString text = failureSentence(m_operation);
    if (!m_windowsPath.isEmpty()) {
        text += QString::fromUtf8("\r\n場所: ") + m_windowsPath;
    }
    if (!m_hostPath.isEmpty() && m_hostPath != m_windowsPath) {
        text += QString::fromUtf8("\r\n(") + m_hostPath + QLatin1Char(')');
    }
    if (!m_message.isEmpty()) {
        text += QString::fromUtf8("\r\n理由: ") + m_message;
    }
    return text;
}
