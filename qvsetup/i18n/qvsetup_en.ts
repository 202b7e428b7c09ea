<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="ja_JP">
<context>
    <name>AtomicFile</name>
    <message>
        <source>通常のファイルではありません (デバイス、名前付きパイプまたはソケットです)</source>
        <translation>It is not a regular file (it is a device, a named pipe or a socket)</translation>
    </message>
</context>
<context>
    <name>CommandLine</name>
    <message>
        <source>質問せずにインストールします: どの画面でも「次へ」を選びます</source>
        <translation>install without questions: every screen&apos;s Next is taken</translation>
    </message>
    <message>
        <source>ウィザードを端末で進めます: 画面、入力、質問を端末に出します</source>
        <translation>the wizard in the terminal: its screens, prompts and questions</translation>
    </message>
    <message>
        <source>示されたフォルダではなく PATH にインストールします: Windows のパス
(C:\Games\Game) か、プレフィックスのドライブを通して対応づけ
られるホストの絶対パス</source>
        <translation>install into PATH instead of the offered folder: a Windows path
(C:\Games\Game) or an absolute host path, which maps through the
prefix&apos;s drives</translation>
    </message>
    <message>
        <source>終了画面のデスクトップのショートカットの欄をオンにします</source>
        <translation>tick the desktop shortcut box on the finish screen</translation>
    </message>
    <message>
        <source>その欄をオフにします (あるデスクトップのショートカットを削除します)</source>
        <translation>untick it (removes an existing desktop shortcut)</translation>
    </message>
    <message>
        <source>終了画面のスタート メニューのショートカットの欄をオンにします</source>
        <translation>tick the Start menu shortcut box on the finish screen</translation>
    </message>
    <message>
        <source>その欄をオフにします (あるスタート メニューのショートカットを削除します)</source>
        <translation>untick it (removes an existing Start menu shortcut)</translation>
    </message>
    <message>
        <source>出力するすべての行を FILE にも追記します</source>
        <translation>append every printed line to FILE too</translation>
    </message>
    <message>
        <source>このプログラムのフォルダではなく、DIR にある配布メディア (その
qvsetup.ini、ゲームのフォルダ、説明書) からインストールします</source>
        <translation>install from the distribution medium in DIR (its qvsetup.ini, game
folder and help file) instead of the folder of this program</translation>
    </message>
    <message>
        <source>代わりにインストール済みのゲームを削除します: インストールが書き、
その後だれも変えていないものだけ。セーブや変えたファイルは残ります</source>
        <translation>remove the installed game instead: what its installs wrote and
nobody changed since; saves and changed files stay</translation>
    </message>
    <message>
        <source>インストーラ自身の言葉を LANG (ja か en) にします。ないときはロケール
(LC_ALL、LC_MESSAGES、LANG、LANGUAGE) によります</source>
        <translation>the installer&apos;s own texts in LANG (ja or en); without it the locale
(LC_ALL, LC_MESSAGES, LANG, LANGUAGE) decides</translation>
    </message>
    <message>
        <source>このヘルプを表示して終了します</source>
        <translation>show this help and exit</translation>
    </message>
    <message>
        <source>バージョンを表示して終了します</source>
        <translation>show the version and exit</translation>
    </message>
    <message>
        <source>不明なオプションです: %1</source>
        <translation>unknown option: %1</translation>
    </message>
    <message>
        <source>余分な引数があります: %1</source>
        <translation>unexpected argument: %1</translation>
    </message>
    <message>
        <source>--language には ja か en を指定します: %1</source>
        <translation>--language takes ja or en, not %1</translation>
    </message>
    <message>
        <source>--%1 と --%2 は一緒には指定できません</source>
        <translation>--%1 and --%2 cannot be given together</translation>
    </message>
    <message>
        <source>--%1 は一度だけ指定できます</source>
        <translation>--%1 can be given only once</translation>
    </message>
    <message>
        <source>--%1 にはフォルダが必要です</source>
        <translation>--%1 needs a folder</translation>
    </message>
    <message>
        <source>--%1 は --uninstall と一緒には指定できません</source>
        <translation>--%1 cannot be given with --uninstall</translation>
    </message>
    <message>
        <source>--%1 には --silent か --text が必要です</source>
        <translation>--%1 needs --silent or --text</translation>
    </message>
    <message>
        <source>--%1 にはファイルが必要です</source>
        <translation>--%1 needs a file</translation>
    </message>
    <message>
        <source>使い方: </source>
        <translation>usage: </translation>
    </message>
    <message>
        <source>
このプログラムのある配布メディア (または --medium の示すもの) のゲームを、その
セットアップの説明 qvsetup.ini のとおりにインストールします。オプションがなけれ
ばセットアップのウィンドウを開きます。ディスプレイがなければ、標準入力が端末の
ときは同じウィザードを端末で進め、そうでなければそう告げて終わります。

オプション:
</source>
        <translation>
Installs the game of the distribution medium that holds this program (or of
the one --medium names), as its setup description qvsetup.ini says. Without
options it opens the setup window; without a display it runs the same wizard
in the terminal when standard input is one, and otherwise says so and ends.

Options:
</translation>
    </message>
    <message>
        <source>
--dir、ショートカットのオプションと --log には --silent か --text が必要です。
--desktop/--menu がなければ、欄は終了画面が示すまま (既にあるショートカットの欄が
オン) です。SIGINT か SIGTERM を受けると、確認したキャンセルと同じく次のファイル
の区切りで中止します: それまでにコピーしたファイルは残ります。

終了コード:
  0  インストールした (終了画面から抜けた)
  1  エラー、またはインストールの段階が受け付けなかったフォルダ
  2  ユーザーかシグナルによるキャンセル。引数の誤りも
  3  --silent か --text で、パッチのバージョンの決まりにより断られた (拒否画面
     の「次へ」と同じく、ショートカットの選択とマーカー ファイルは反映します。
     ウィンドウではそこで 0 で終わります)
--uninstall では: 0 削除した、1 エラーか削除できるものが分からない (インストール
の記録がない)、2 断った。--silent はその質問に「はい」と答えます。

インストール先は Wine のプレフィックス WINEPREFIX、なければ ~/.wine があればそこ、
なければ ~/.local/share/qvsetup です。
</source>
        <translation>
--dir, the shortcut options and --log need --silent or --text. Without
--desktop/--menu the boxes stay as the finish screen shows them: ticked for the
shortcuts that exist already. SIGINT or SIGTERM cancels at the next file
boundary, as a confirmed Cancel does: the files copied so far stay.

Exit status:
  0  installed (left through the finish screen)
  1  an error, or a folder that the install step refused
  2  cancelled, by the user or by a signal; also wrong arguments
  3  with --silent or --text: refused by the version rules of a patch (the
     shortcut choices and the marker files are still applied, as the refusal
     screen&apos;s Next does; the window ends with 0 there)
With --uninstall: 0 removed, 1 an error or nothing known to remove (no
install manifest), 2 declined. --silent answers its question Yes.

The installation goes into the Wine prefix WINEPREFIX, else ~/.wine when it
exists, else ~/.local/share/qvsetup.
</translation>
    </message>
</context>
<context>
    <name>ConsoleWindow</name>
    <message>
        <source>qvsetup: %1: 中止します</source>
        <translation>qvsetup: %1: cancelling</translation>
    </message>
    <message>
        <source>-&gt; はい</source>
        <translation>-&gt; yes</translation>
    </message>
    <message>
        <source>-&gt; いいえ</source>
        <translation>-&gt; no</translation>
    </message>
</context>
<context>
    <name>ConsoleWizard</name>
    <message>
        <source>qvsetup: %1 はどのドライブにも含まれません</source>
        <translation>qvsetup: no drive of the prefix holds %1</translation>
    </message>
    <message>
        <source>qvsetup: 記録ファイル %1 を開けません: %2</source>
        <translation>qvsetup: cannot open the log file %1: %2</translation>
    </message>
    <message>
        <source>qvsetup: インストール先のフォルダ %1 は受け付けられませんでした。何もインストールしていません</source>
        <translation>qvsetup: the install folder %1 was refused; nothing was installed</translation>
    </message>
    <message>
        <source>qvsetup: インストールには %1 MB が必要ですが、%2 のディスクの空きは %3 MB です</source>
        <translation>qvsetup: the install needs %1 MB, and the disk of %2 has %3 MB free</translation>
    </message>
</context>
<context>
    <name>DescriptionPaths</name>
    <message>
        <source>ファイル名かフォルダ名だけが書けます (\、/、: と .. は使えません)。</source>
        <translation>Only a file or folder name may stand here (\, /, : and .. are not allowed).</translation>
    </message>
    <message>
        <source>拡張子の前に名前がありません (.desktop だけでは名前のない隠しファイルになります)。</source>
        <translation>There is no name before the extension (.desktop alone would be a hidden file without a name).</translation>
    </message>
    <message>
        <source>インストール先のフォルダからの相対パスだけが書けます (ドライブ名、: や \ で始まるパスは使えません)。</source>
        <translation>Only a path relative to the install folder may stand here (no drive name, and no path starting with : or \).</translation>
    </message>
    <message>
        <source>インストール先のフォルダからの相対パスだけが書けます (.. でその外に出ることはできません)。</source>
        <translation>Only a path relative to the install folder may stand here (.. cannot lead out of it).</translation>
    </message>
</context>
<context>
    <name>HostError</name>
    <message>
        <source>ディスクの空き容量が足りません</source>
        <translation>There is not enough space on the disk</translation>
    </message>
    <message>
        <source>ファイルが大きすぎます</source>
        <translation>The file is too large</translation>
    </message>
    <message>
        <source>アクセスする権限がありません</source>
        <translation>Permission denied</translation>
    </message>
    <message>
        <source>読み取り専用のファイル システムです</source>
        <translation>The file system is read-only</translation>
    </message>
    <message>
        <source>ファイルまたはフォルダが見つかりません</source>
        <translation>The file or folder does not exist</translation>
    </message>
    <message>
        <source>同じ名前のファイルまたはフォルダが既にあります</source>
        <translation>A file or folder of that name exists already</translation>
    </message>
    <message>
        <source>フォルダが空ではありません</source>
        <translation>The folder is not empty</translation>
    </message>
    <message>
        <source>ファイルではなくフォルダです</source>
        <translation>It is a folder, not a file</translation>
    </message>
    <message>
        <source>フォルダではありません</source>
        <translation>It is not a folder</translation>
    </message>
    <message>
        <source>名前が長すぎます</source>
        <translation>The name is too long</translation>
    </message>
    <message>
        <source>リンクが多すぎます</source>
        <translation>There are too many links</translation>
    </message>
    <message>
        <source>入出力エラーが発生しました</source>
        <translation>An input/output error occurred</translation>
    </message>
    <message>
        <source>ほかのプログラムが使用中です</source>
        <translation>Another program is using it</translation>
    </message>
    <message>
        <source>別のドライブへは移動できません</source>
        <translation>It cannot be moved to another drive</translation>
    </message>
    <message>
        <source>システムのエラー (番号 %1)</source>
        <translation>System error (number %1)</translation>
    </message>
    <message>
        <source>場所: </source>
        <translation>Where: </translation>
    </message>
    <message>
        <source>理由: </source>
        <translation>Reason: </translation>
    </message>
</context>
<context>
    <name>HostFiles</name>
    <message>
        <source>パスにドライブ名がありません</source>
        <translation>The path names no drive</translation>
    </message>
    <message>
        <source>ドライブ %1 がありません</source>
        <translation>There is no drive %1</translation>
    </message>
    <message>
        <source>ゲームのフォルダの一覧を作った後で別のものに置き換えられました。一覧にないものはコピーしないため、インストールできません。</source>
        <translation>It was replaced by something else after the game&apos;s folder was listed. Nothing the listing did not see is copied, so the installation cannot go on.</translation>
    </message>
    <message>
        <source>コピーの間に変わりました (一覧では %1 バイト、コピーの後は %2 バイト)。途中のものをインストールしないため、インストールできません。</source>
        <translation>It changed while it was copied (%1 bytes when listed, %2 bytes after the copy). Half a file is never installed, so the installation cannot go on.</translation>
    </message>
</context>
<context>
    <name>HostLibrary</name>
    <message>
        <source>%1 のアドレスが空です</source>
        <translation>The address of %1 is empty</translation>
    </message>
</context>
<context>
    <name>HostOperation</name>
    <message>
        <source>ファイルをコピーできませんでした。</source>
        <translation>The file could not be copied.</translation>
    </message>
    <message>
        <source>フォルダを作成できませんでした。</source>
        <translation>The folder could not be created.</translation>
    </message>
    <message>
        <source>Wine の環境を作成できませんでした。</source>
        <translation>The Wine prefix could not be created.</translation>
    </message>
    <message>
        <source>ショートカットを作成できませんでした。</source>
        <translation>The shortcut could not be created.</translation>
    </message>
    <message>
        <source>ファイルを削除できませんでした。</source>
        <translation>The file could not be deleted.</translation>
    </message>
    <message>
        <source>フォルダを削除できませんでした。</source>
        <translation>The folder could not be deleted.</translation>
    </message>
    <message>
        <source>ショートカットを削除できませんでした。</source>
        <translation>The shortcut could not be deleted.</translation>
    </message>
    <message>
        <source>フォルダの内容を読み取れませんでした。</source>
        <translation>The contents of the folder could not be read.</translation>
    </message>
    <message>
        <source>特殊フォルダを調べられませんでした。</source>
        <translation>A special folder could not be found.</translation>
    </message>
    <message>
        <source>ドライブの空き容量を調べられませんでした。</source>
        <translation>The free space of the drive could not be found.</translation>
    </message>
    <message>
        <source>フォルダの場所を調べられませんでした。</source>
        <translation>The location of the folder could not be found.</translation>
    </message>
    <message>
        <source>インストーラのフォルダを調べられませんでした。</source>
        <translation>The installer&apos;s folder could not be found.</translation>
    </message>
    <message>
        <source>音楽変換ライブラリに関数 OggToWavQv がありません。</source>
        <translation>The music conversion library has no function OggToWavQv.</translation>
    </message>
    <message>
        <source>音楽変換ライブラリを読み込めませんでした。</source>
        <translation>The music conversion library could not be loaded.</translation>
    </message>
    <message>
        <source>インストールの重複を防ぐロックを取得できませんでした。</source>
        <translation>The lock that keeps two installs apart could not be taken.</translation>
    </message>
    <message>
        <source>音楽ファイルを変換できませんでした。</source>
        <translation>The music file could not be converted.</translation>
    </message>
    <message>
        <source>記録ファイルを開けませんでした。</source>
        <translation>The log file could not be opened.</translation>
    </message>
    <message>
        <source>ファイルを読み取れませんでした。</source>
        <translation>The file could not be read.</translation>
    </message>
    <message>
        <source>設定ファイルを読み取れませんでした。</source>
        <translation>The settings file could not be read.</translation>
    </message>
    <message>
        <source>このゲームのフォルダはインストールできません。</source>
        <translation>This game&apos;s folder cannot be installed.</translation>
    </message>
    <message>
        <source>ファイルを開けませんでした。</source>
        <translation>The file could not be opened.</translation>
    </message>
    <message>
        <source>ファイルの属性を変更できませんでした。</source>
        <translation>The attributes of the file could not be changed.</translation>
    </message>
    <message>
        <source>プログラムを起動できませんでした。</source>
        <translation>The program could not be started.</translation>
    </message>
    <message>
        <source>ファイルに書き込めませんでした。</source>
        <translation>The file could not be written.</translation>
    </message>
    <message>
        <source>設定ファイルに書き込めませんでした。</source>
        <translation>The settings file could not be written.</translation>
    </message>
</context>
<context>
    <name>HostShell</name>
    <message>
        <source>%1 が PATH のどこにもありません</source>
        <translation>%1 is nowhere on PATH</translation>
    </message>
    <message>
        <source>%1 を起動できません: %2</source>
        <translation>%1 cannot be started: %2</translation>
    </message>
    <message>
        <source>開くものが指定されていません</source>
        <translation>Nothing to open was given</translation>
    </message>
</context>
<context>
    <name>HostTree</name>
    <message>
        <source>シンボリックリンクがゲームのフォルダの外を指しています (リンク先: %1)。</source>
        <translation>A symbolic link points outside the game&apos;s folder (to %1).</translation>
    </message>
    <message>
        <source>シンボリックリンクがそれ自身を含むフォルダを指していて、たどると終わりがありません (リンク先: %1)。</source>
        <translation>A symbolic link points to a folder that holds it, so following it never ends (to %1).</translation>
    </message>
    <message>
        <source>シンボリックリンクの指す先がありません (リンク先: %1)。</source>
        <translation>A symbolic link points to nothing (to %1).</translation>
    </message>
    <message>
        <source>名前が UTF-8 でもコード ページ 932 でもありません (読めないバイトは \x の後に 16 進数で示しています)。</source>
        <translation>The name is neither UTF-8 nor code page 932 (bytes that cannot be read are shown as \x and two hex digits).</translation>
    </message>
    <message>
        <source>%1 とは大文字と小文字しか違わず、Windows では同じ名前になります。どちらかが失われるため、インストールできません。</source>
        <translation>It differs from %1 only in letter case, which is the same name on Windows. One of them would be lost, so it cannot be installed.</translation>
    </message>
    <message>
        <source>ファイルでもフォルダでもありません (デバイス、名前付きパイプまたはソケット)。コピーできないため、インストールできません。</source>
        <translation>It is neither a file nor a folder (a device, a named pipe or a socket). It cannot be copied, so it cannot be installed.</translation>
    </message>
    <message>
        <source>シンボリックリンクがセットアップのフォルダの外を指しています (リンク先: %1)。そのファイルは媒体のものではないため、インストールできません。</source>
        <translation>A symbolic link points outside the setup&apos;s folder (to %1). That file is not the medium&apos;s, so the installation cannot go on.</translation>
    </message>
</context>
<context>
    <name>MediumCheck</name>
    <message>
        <source>セットアップ情報ファイルの %1 行目に NUL 文字があります。値を途中で切って読まないため、セットアップを続けられません。<byte value="xd"/>
場所: %2</source>
        <translation>Line %1 of the setup information file holds a NUL character. A value is never read cut short, so the setup cannot go on.<byte value="xd"/>
Where: %2</translation>
    </message>
    <message>
        <source>セットアップ情報ファイルが名前を挙げるゲームのフォルダ %1 がありません。<byte value="xd"/>
場所: %2</source>
        <translation>The game folder %1 that the setup information file names is not there.<byte value="xd"/>
Where: %2</translation>
    </message>
</context>
<context>
    <name>ProgramIcon</name>
    <message>
        <source>アイコンのフォルダを作れません</source>
        <translation>The icon folder cannot be made</translation>
    </message>
</context>
<context>
    <name>QtFolderPicker</name>
    <message>
        <source>フォルダを選択してください</source>
        <translation>Choose a folder</translation>
    </message>
</context>
<context>
    <name>Shortcut</name>
    <message>
        <source>リンク先 %1 のドライブがありません</source>
        <translation>The drive of the target %1 does not exist</translation>
    </message>
    <message>
        <source>ショートカットのファイル名は .lnk か .desktop で終わります</source>
        <translation>A shortcut&apos;s file name ends in .lnk or .desktop</translation>
    </message>
    <message>
        <source>リンク先 %1 はドライブ文字で始まるパスではありません</source>
        <translation>The target %1 is not a path that starts with a drive letter</translation>
    </message>
</context>
<context>
    <name>ShortcutExport</name>
    <message>
        <source>フォルダを作れません</source>
        <translation>The folder cannot be made</translation>
    </message>
</context>
<context>
    <name>UninstallTexts</name>
    <message>
        <source>%1 をアンインストールしますか？<byte value="xd"/>
<byte value="xd"/>
インストール先:<byte value="xd"/>
%2<byte value="xd"/>
<byte value="xd"/>
インストールしたファイル、フォルダ、ショートカットを削除します。セーブデータなど、ゲームが作ったり変えたりしたファイルは残します。</source>
        <translation>Uninstall %1?<byte value="xd"/>
<byte value="xd"/>
Installed in:<byte value="xd"/>
%2<byte value="xd"/>
<byte value="xd"/>
The files, folders and shortcuts that were installed are removed. Files that the game made or changed, such as saved games, stay.</translation>
    </message>
    <message>
        <source>%1 をアンインストールしました。</source>
        <translation>%1 was uninstalled.</translation>
    </message>
    <message>
        <source>削除したもの: ファイル %1 個、フォルダ %2 個、ショートカット %3 個、メニューとデスクトップの項目とアイコン %4 個</source>
        <translation>Removed: %1 files, %2 folders, %3 shortcuts, %4 menu and desktop entries and icons</translation>
    </message>
    <message>
        <source>残したものはありません。</source>
        <translation>Nothing was kept.</translation>
    </message>
    <message>
        <source>インストール後に変更されたため残したファイル:</source>
        <translation>Files kept because they changed after the install:</translation>
    </message>
    <message>
        <source>インストールしたものではないため残したファイル (セーブデータなど):</source>
        <translation>Files kept because no install wrote them (saved games and the like):</translation>
    </message>
    <message>
        <source>それらを残したフォルダ:</source>
        <translation>Folders kept for them:</translation>
    </message>
    <message>
        <source>ゲームのフォルダの外にあるため触れなかったもの:</source>
        <translation>Left alone because they lie outside the game&apos;s folders:</translation>
    </message>
    <message>
        <source>  ほか %1 個</source>
        <translation>  and %1 more</translation>
    </message>
    <message>
        <source>%1 のアンインストール情報が見つかりません。<byte value="xd"/>
場所: %2<byte value="xd"/>
<byte value="xd"/>
インストールされていないか、アンインストール情報を記録しない版のセットアップでインストールされています。何を削除してよいか分からないため、何も削除しません。</source>
        <translation>The uninstall information of %1 was not found.<byte value="xd"/>
Where: %2<byte value="xd"/>
<byte value="xd"/>
It is not installed, or it was installed by a setup that keeps no uninstall information. Nothing is removed, since what may be removed is not known.</translation>
    </message>
    <message>
        <source>%1 のアンインストール情報は、アンインストール情報を記録しない版でインストールされたゲームに、あとから書き足されたものです。<byte value="xd"/>
場所: %2<byte value="xd"/>
<byte value="xd"/>
インストールしたファイルをすべては知らないため、何も削除しません。</source>
        <translation>The uninstall information of %1 was added later to a game installed by a setup that kept none.<byte value="xd"/>
Where: %2<byte value="xd"/>
<byte value="xd"/>
Nothing is removed, since not every installed file is known.</translation>
    </message>
    <message>
        <source>%1 のアンインストール情報を読めません (%3 行目)。<byte value="xd"/>
場所: %2<byte value="xd"/>
<byte value="xd"/>
何を削除してよいか分からないため、何も削除しません。</source>
        <translation>The uninstall information of %1 cannot be read (line %3).<byte value="xd"/>
Where: %2<byte value="xd"/>
<byte value="xd"/>
Nothing is removed, since what may be removed is not known.</translation>
    </message>
    <message>
        <source>プレフィックスの外のデスクトップにあるため残したショートカット:</source>
        <translation>Shortcuts kept because they lie on the desktop outside the prefix:</translation>
    </message>
    <message>
        <source>Wine のプレフィックス %1 (そのドライブ C:) はすでにありません。</source>
        <translation>Drive C: of the Wine prefix %1 is gone already. </translation>
    </message>
    <message>
        <source>インストール先 %1 はその中にあったため、ともになくなっています。</source>
        <translation>The install folder %1 was in it and went with it. </translation>
    </message>
    <message>
        <source>インストール先 %1 はその外にあるため、プレフィックスがあるときと同じようにインストールしたファイルとフォルダを削除しました。</source>
        <translation>The install folder %1 lies outside it: the files and folders installed there were removed as they are with the prefix there. </translation>
    </message>
    <message>
        <source>その外に残っていたメニューの項目、アイコン、インストールの記録、アンインストールのために残したファイルを削除しました。</source>
        <translation>What was left outside it was removed: the menu entries, icons, the install record and the files kept for the removal.</translation>
    </message>
    <message>
        <source>%1 のアンインストール情報が、インストール先 (Wine のプレフィックスのドライブの中のフォルダ。ドライブのルート、ホームフォルダとそれを含むフォルダは除く) と記録のフォルダの外にある %3 を挙げています。<byte value="xd"/>
場所: %2<byte value="xd"/>
<byte value="xd"/>
書き換えられたおそれがあるため、何も削除しません。</source>
        <translation>The uninstall information of %1 names %3, which lies outside the install folders (folders on a drive of the Wine prefix, but for a drive&apos;s root, the home folder and the folders that hold it) and the record&apos;s folder.<byte value="xd"/>
Where: %2<byte value="xd"/>
<byte value="xd"/>
It may have been tampered with, so nothing is removed.</translation>
    </message>
    <message>
        <source>%1 のインストール先 %3 のドライブ %4 が、Wine のプレフィックスにありません (プレフィックスとともになくなったか、外されています)。<byte value="xd"/>
場所: %2<byte value="xd"/>
<byte value="xd"/>
インストールしたファイルがどこにあるか分からないため、何も削除しません。</source>
        <translation>The drive %4 of the install folder %3 of %1 is not in the Wine prefix (it went with the prefix, or was taken out of it).<byte value="xd"/>
Where: %2<byte value="xd"/>
<byte value="xd"/>
Nothing is removed, since where the installed files are is not known.</translation>
    </message>
</context>
<context>
    <name>UserFolders</name>
    <message>
        <source>リンク先 %1 がありません</source>
        <translation>The link target %1 does not exist</translation>
    </message>
</context>
<context>
    <name>WindowTexts</name>
    <message>
        <source>セットアップ</source>
        <translation>Setup</translation>
    </message>
    <message>
        <source>次へ(&amp;N) &gt;</source>
        <translation>&amp;Next &gt;</translation>
    </message>
    <message>
        <source>キャンセル</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>一部 / 全部 (..%)</source>
        <translation>Part / All (..%)</translation>
    </message>
    <message>
        <source>説明書</source>
        <translation>Manual</translation>
    </message>
    <message>
        <source>説明書を表示します。[manual.chm] を開いても良いです。</source>
        <translation>Shows the manual. You may also open [manual.chm] yourself.</translation>
    </message>
    <message>
        <source>パッチ確認</source>
        <translation>Patches</translation>
    </message>
    <message>
        <source>ケルナのダウンロードページに接続し、パッチを確認します。できるだけ新しい物を入れてください。</source>
        <translation>Opens Kelna&apos;s download page to look for patches. Please install the newest one you can.</translation>
    </message>
    <message>
        <source>ゲーム開始</source>
        <translation>Start Game</translation>
    </message>
    <message>
        <source>セットアップを終了し、ゲームを開始します。</source>
        <translation>Ends the setup and starts the game.</translation>
    </message>
</context>
<context>
    <name>WindowsName</name>
    <message>
        <source>ファイル名、ディレクトリ名、またはボリューム ラベルの構文が間違っています。</source>
        <translation>The filename, directory name, or volume label syntax is incorrect.</translation>
    </message>
</context>
<context>
    <name>clsPath</name>
    <message>
        <source>どのドライブにも含まれないフォルダです</source>
        <translation>No drive of the prefix holds the folder</translation>
    </message>
</context>
<context>
    <name>main</name>
    <message>
        <source>qvsetup: このインストーラーはウィンドウを X で開きますが、この Wayland のデスクトップには
X サーバーがありません (DISPLAY が設定されていません)。デスクトップの XWayland を使うか、
端末でウィザードを進めるには --text を、質問せずにインストールするには --silent を
付けて実行してください。
</source>
        <translation>qvsetup: this installer opens its window through X, and this Wayland desktop offers no
X server (DISPLAY is not set): use the desktop&apos;s XWayland, or run it with --text for the
wizard in a terminal, or --silent to install without questions.
</translation>
    </message>
    <message>
        <source>qvsetup: ディスプレイがありません (DISPLAY も WAYLAND_DISPLAY も設定されていません): ウィザードをこの端末で進めます
</source>
        <translation>qvsetup: no display (DISPLAY and WAYLAND_DISPLAY are not set): running the wizard in this terminal
</translation>
    </message>
    <message>
        <source>qvsetup: セットアップのウィンドウを開くディスプレイがなく (DISPLAY も WAYLAND_DISPLAY も
設定されていません)、ウィザードを端末で進める標準入力の端末もありません。
端末でウィザードを進めるには --text を、質問せずにインストールするには --silent を
付けて実行してください (qvsetup --help がオプションを示します)。
</source>
        <translation>qvsetup: no display to open the setup window on (neither DISPLAY nor WAYLAND_DISPLAY is set)
and no terminal on standard input for the wizard in text.
Run it with --text for the wizard in a terminal, or --silent to install without questions
(qvsetup --help lists the options).
</translation>
    </message>
</context>
<context>
    <name>mdlSetup</name>
    <message>
        <source>%1「%2」が数値ではないため、バージョンを比べられません。</source>
        <translation>The versions cannot be compared: the %1 &quot;%2&quot; is not a number.</translation>
    </message>
    <message>
        <source>インストール済みのバージョン</source>
        <translation>installed version</translation>
    </message>
    <message>
        <source>このセットアップのバージョン</source>
        <translation>version of this setup</translation>
    </message>
    <message>
        <source>パッチを適用できる最も古いバージョン</source>
        <translation>oldest version the patch applies to</translation>
    </message>
    <message>
        <source>次の音楽ファイルは変換できませんでした。</source>
        <translation>These music files could not be converted.</translation>
    </message>
    <message>
        <source>説明書 %1 が見つかりません。</source>
        <translation>The manual %1 was not found.</translation>
    </message>
    <message>
        <source>説明書 %1 を開けませんでした。</source>
        <translation>The manual %1 could not be opened.</translation>
    </message>
    <message>
        <source>パッチのページのアドレスがありません。</source>
        <translation>There is no address of the patch page.</translation>
    </message>
    <message>
        <source>パッチのページ %1 を開けませんでした。</source>
        <translation>The patch page %1 could not be opened.</translation>
    </message>
    <message>
        <source>ゲーム %1 が見つかりません。</source>
        <translation>The game %1 was not found.</translation>
    </message>
    <message>
        <source>ゲーム %1 を開始できませんでした。</source>
        <translation>The game %1 could not be started.</translation>
    </message>
    <message>
        <source>セットアップ情報ファイルが見つかりません。<byte value="xd"/>
場所: </source>
        <translation>The setup description was not found.<byte value="xd"/>
Where: </translation>
    </message>
    <message>
        <source>セットアップ情報ファイルにゲームのフォルダ名 ([information] の folder) がありません。<byte value="xd"/>
場所: </source>
        <translation>The setup description names no game folder (folder in [information]).<byte value="xd"/>
Where: </translation>
    </message>
    <message>
        <source>セットアップ情報ファイルの [information] の %1 の値「%2」は使えません。<byte value="xd"/>
%3<byte value="xd"/>
場所: %4</source>
        <translation>The value &quot;%2&quot; of %1 in [information] of the setup description cannot be used.<byte value="xd"/>
%3<byte value="xd"/>
Where: %4</translation>
    </message>
    <message>
        <source>別のインストーラが、このゲームのインストールを実行しています。<byte value="xd"/>
そのインストーラが終わってから、もう一度実行してください。</source>
        <translation>Another installer is installing this game.<byte value="xd"/>
Run this one again when that one has finished.</translation>
    </message>
    <message>
        <source>予期しないエラーが発生しました。</source>
        <translation>An unexpected error occurred.</translation>
    </message>
    <message>
        <source>理由: </source>
        <translation>Reason: </translation>
    </message>
</context>
</TS>
