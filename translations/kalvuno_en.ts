<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<context>
    <name>BrowserBar</name>
    <message>
        <location filename="../src/browser/BrowserBar.cpp" line="+38"/>
        <source>戻る</source>
        <translation>Back</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>進む</source>
        <translation>Forward</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>中止</source>
        <translation>Stop</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>更新</source>
        <translation>Reload</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>このページのMP3を全て再生</source>
        <translation>Play all MP3s on this page</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>標準のブラウザで開く</source>
        <translation>Open in the default browser</translation>
    </message>
    <message>
        <location line="+12"/>
        <location line="+3"/>
        <source>アドレス:</source>
        <translation>Address:</translation>
    </message>
    <message>
        <location line="+2"/>
        <location line="+2"/>
        <source>移動</source>
        <translation>Go</translation>
    </message>
</context>
<context>
    <name>BrowserView</name>
    <message>
        <location filename="../src/browser/BrowserView.cpp" line="+19"/>
        <source>ブラウザ</source>
        <translation>Browser</translation>
    </message>
</context>
<context>
    <name>ControlPanel</name>
    <message>
        <location filename="../src/gui/ControlPanel.cpp" line="+13"/>
        <source>前の曲</source>
        <translation>Previous song</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>巻き戻し</source>
        <translation>Rewind</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>再生</source>
        <translation>Play</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>停止</source>
        <translation>Stop</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>早送り</source>
        <translation>Fast forward</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>次の曲</source>
        <translation>Next song</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>一時停止</source>
        <translation>Pause</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>再生をコントロールします</source>
        <translation>Controls playback</translation>
    </message>
</context>
<context>
    <name>CurrentPlaylist</name>
    <message>
        <location filename="../src/lists/CurrentPlaylist.h" line="+29"/>
        <source>現在のプレイリスト</source>
        <translation>Current playlist</translation>
    </message>
</context>
<context>
    <name>InformationPanel</name>
    <message>
        <location filename="../src/gui/InformationPanel.cpp" line="+11"/>
        <source>ホームページ</source>
        <translation>Home page</translation>
    </message>
    <message>
        <location filename="../src/gui/InformationPanelRules.h" line="+27"/>
        <source>選択中の曲の情報です。</source>
        <translation>About the selected song.</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>アーティストのホームページを表示します。</source>
        <translation>Shows the artist&apos;s home page.</translation>
    </message>
</context>
<context>
    <name>ListName</name>
    <message>
        <location filename="../src/service/ListName.h" line="+14"/>
        <source>名前に「/」「\」などの使えない文字が含まれています。</source>
        <translation>The name contains characters that cannot be used, such as &quot;/&quot; or &quot;\&quot;.</translation>
    </message>
</context>
<context>
    <name>MessageBox</name>
    <message>
        <location filename="../src/gui/MessageBox.cpp" line="+50"/>
        <source>%1 に書き込めません</source>
        <translation>Cannot write to %1</translation>
    </message>
</context>
<context>
    <name>OffTimer</name>
    <message>
        <location filename="../src/app/OffTimer.cpp" line="+34"/>
        <source>ON(&amp;O)</source>
        <translation>&amp;On</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>ON - あと%1分(&amp;O)</source>
        <translation>&amp;On - %1 min left</translation>
    </message>
</context>
<context>
    <name>OpenFailure</name>
    <message>
        <location filename="../src/player/OpenFailure.cpp" line="+25"/>
        <source>サーバに接続できません</source>
        <translation>Cannot connect to the server</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>応答がありません</source>
        <translation>No response</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>見つかりません</source>
        <translation>Not found</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>再生できない形式か、読み込めません</source>
        <translation>The format cannot be played, or the file cannot be read</translation>
    </message>
</context>
<context>
    <name>Playback</name>
    <message>
        <location filename="../src/app/Playback.h" line="+82"/>
        <source>Kalvuno - 検索中...</source>
        <translation>Kalvuno - Searching...</translation>
    </message>
</context>
<context>
    <name>PlaylistPanel</name>
    <message>
        <location filename="../src/lists/PlaylistPanel.cpp" line="+69"/>
        <source>選択中の曲を上に移動します</source>
        <translation>Moves the selected song up</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>選択中の曲を下に移動します</source>
        <translation>Moves the selected song down</translation>
    </message>
    <message>
        <location line="+18"/>
        <source>ダブルクリックもしくはEnterキーで再生します。</source>
        <translation>Double-click or press Enter to play.</translation>
    </message>
</context>
<context>
    <name>SearchSongs</name>
    <message>
        <location filename="../src/service/SearchSongs.h" line="+30"/>
        <source>検索に失敗しました。<byte value="xd"/><byte value="xd"/>・正しくインターネットに接続されていることを確認してください。<byte value="xd"/>・サーバに何らかの障害が発生している可能性があります。<byte value="xd"/>しばらく待ってから再度検索を実行してください。</source>
        <translation>The search failed.<byte value="xd"/><byte value="xd"/>- Make sure you are connected to the Internet.<byte value="xd"/>- The server may be having problems.<byte value="xd"/>Please wait a while and search again.</translation>
    </message>
</context>
<context>
    <name>SongDownloads</name>
    <message>
        <location filename="../src/lists/SongDownloads.cpp" line="+41"/>
        <source>ダウンロード中: %1 %2</source>
        <translation>Downloading: %1 %2</translation>
    </message>
</context>
<context>
    <name>TFo_About</name>
    <message>
        <location filename="../src/gui/AboutDialog.cpp" line="+62"/>
        <source>バージョン情報</source>
        <translation>About Kalvuno</translation>
    </message>
</context>
<context>
    <name>TFo_Kalvuno</name>
    <message>
        <location filename="../src/app/MainWindow.cpp" line="+75"/>
        <source>メニューバー</source>
        <translation>Menu bar</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>ファイル(&amp;F)</source>
        <translation>&amp;File</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>新規検索(&amp;F)...</source>
        <translation>&amp;New Search...</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>開く(&amp;O)...</source>
        <translation>&amp;Open...</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>お気に入りの新規作成(&amp;N)...</source>
        <translation>New &amp;Favorite...</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>プレイリストの保存(&amp;S)</source>
        <translation>&amp;Save Playlist</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>プレイリストに名前を付けて保存(&amp;A)...</source>
        <translation>Save Playlist &amp;As...</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>プレイリストのエクスポート...</source>
        <translation>&amp;Export Playlist...</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>環境の設定(&amp;C)...</source>
        <translation>&amp;Preferences...</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>終了(&amp;X)</source>
        <translation>E&amp;xit</translation>
    </message>
    <message>
        <location line="+18"/>
        <source>表示(&amp;V)</source>
        <translation>&amp;View</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>ビデオのサイズ(&amp;V)</source>
        <translation>&amp;Video Size</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>固定(&amp;F)</source>
        <translation>&amp;Fixed</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>オリジナルサイズ(&amp;O)</source>
        <translation>&amp;Original Size</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>ダブルサイズ(&amp;D)</source>
        <translation>&amp;Double Size</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>フルスクリーン(&amp;F)</source>
        <translation>F&amp;ull Screen</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>ステータスバー(&amp;S)</source>
        <translation>&amp;Status Bar</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>設定(&amp;S)</source>
        <translation>&amp;Settings</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>リピート再生(&amp;R)</source>
        <translation>&amp;Repeat</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Off(&amp;O)</source>
        <translation>&amp;Off</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>項目(&amp;I)</source>
        <translation>&amp;Item</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>リスト(&amp;L)</source>
        <translation>&amp;List</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>再検索(&amp;S)</source>
        <translation>&amp;Search Again</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>次のリスト(&amp;N)</source>
        <translation>&amp;Next List</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>ヘルプ(&amp;H)</source>
        <translation>&amp;Help</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>バージョン情報(&amp;A)...</source>
        <translation>&amp;About Kalvuno...</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>目次(&amp;C)...</source>
        <translation>&amp;Contents...</translation>
    </message>
    <message>
        <location line="+17"/>
        <source>ステータスバー</source>
        <translation>Status bar</translation>
    </message>
    <message>
        <location line="+11"/>
        <source>ブラウザ</source>
        <translation>Browser</translation>
    </message>
    <message>
        <location line="+28"/>
        <source>お気に入り</source>
        <translation>Favorites</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>プレイリスト</source>
        <translation>Playlists</translation>
    </message>
    <message>
        <location filename="../src/app/MainWindowBrowser.cpp" line="+50"/>
        <source>ブラウザ部品 (%1) を読み込めないため、Web ページは表示できません</source>
        <translation>Web pages cannot be shown: the browser component (%1) could not be loaded</translation>
    </message>
    <message>
        <location line="+14"/>
        <source>%1 を標準のブラウザでダウンロードします</source>
        <translation>Downloading %1 with the default browser</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>%1 はダウンロードできません</source>
        <translation>%1 cannot be downloaded</translation>
    </message>
    <message>
        <location filename="../src/app/MainWindowDesktop.cpp" line="+27"/>
        <source>再生/一時停止</source>
        <translation>Play/Pause</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>次の曲</source>
        <translation>Next song</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>前の曲</source>
        <translation>Previous song</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>停止</source>
        <translation>Stop</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>表示</source>
        <translation>Show</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>終了</source>
        <translation>Exit</translation>
    </message>
    <message>
        <location filename="../src/app/MainWindowFiles.cpp" line="+44"/>
        <source>全てのメディア(*.mp3,*.mpg,*.avi,*.mid)</source>
        <translation>All media (*.mp3,*.mpg,*.avi,*.mid)</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>お気に入り(*.fvr)</source>
        <translation>Favorites (*.fvr)</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>プレイリスト(*.pl)</source>
        <translation>Playlists (*.pl)</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>全てのファイル(*.*)</source>
        <translation>All files (*.*)</translation>
    </message>
    <message>
        <location line="+40"/>
        <source>M3U プレイリスト(*.m3u)</source>
        <translation>M3U playlist (*.m3u)</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>M3U8 プレイリスト(*.m3u8)</source>
        <translation>M3U8 playlist (*.m3u8)</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>PLS プレイリスト(*.pls)</source>
        <translation>PLS playlist (*.pls)</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>XSPF プレイリスト(*.xspf)</source>
        <translation>XSPF playlist (*.xspf)</translation>
    </message>
    <message>
        <location line="+117"/>
        <source>開く</source>
        <translation>Open</translation>
    </message>
    <message>
        <location line="+41"/>
        <source>%1 を読み込めません</source>
        <translation>Cannot read %1</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>%1 には再生できる曲がありません</source>
        <translation>%1 has no songs that can be played</translation>
    </message>
    <message>
        <location line="+51"/>
        <source>プレイリストのエクスポート</source>
        <translation>Export Playlist</translation>
    </message>
    <message>
        <location filename="../src/app/MainWindowLists.cpp" line="+98"/>
        <source>お気に入りの新規作成</source>
        <translation>New Favorite</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>新しいお気に入り検索条件を作成します</source>
        <translation>Creates new favorite search conditions</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>お気に入りを再生</source>
        <translation>Play Favorite</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>選択中のお気に入り検索条件で曲を検索し、再生します</source>
        <translation>Searches for songs with the selected favorite and plays them</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>プレイリストの保存</source>
        <translation>Save Playlist</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>選択中のプレイリストに現在のプレイリストを保存します</source>
        <translation>Saves the current playlist into the selected playlist</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>名前を付けて保存</source>
        <translation>Save As</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>現在のプレイリストに名前を付けて保存します</source>
        <translation>Saves the current playlist under a new name</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>プレイリストを再生</source>
        <translation>Play Playlist</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>選択中のプレイリストを再生します</source>
        <translation>Plays the selected playlist</translation>
    </message>
    <message>
        <location line="+11"/>
        <source>お気に入りのリストです。ダブルクリックもしくはEnterキーで検索を実行、再生、Deleteキーで削除、右クリックで編集します</source>
        <translation>Your favorites. Double-click or press Enter to search and play, press Delete to delete, right-click to edit</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>保存されたプレイリストです。ダブルクリックもしくはEnterキーで再生、Deleteキーで削除、右クリックで名前を変更します</source>
        <translation>Your saved playlists. Double-click or press Enter to play, press Delete to delete, right-click to rename</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>編集(&amp;E)...</source>
        <translation>&amp;Edit...</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>名前の変更(&amp;N)...</source>
        <translation>Re&amp;name...</translation>
    </message>
    <message>
        <location line="+86"/>
        <source>I/O エラー (%1)</source>
        <translation>I/O error (%1)</translation>
    </message>
    <message>
        <location line="+47"/>
        <source>プレイリスト&quot;%1&quot;を削除してよろしいですか？</source>
        <translation>Delete the playlist &quot;%1&quot;?</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>プレイリストの削除</source>
        <translation>Delete Playlist</translation>
    </message>
    <message>
        <location line="+79"/>
        <source>お気に入り&quot;%1&quot;を削除してよろしいですか？</source>
        <translation>Delete the favorite &quot;%1&quot;?</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>お気に入りの削除</source>
        <translation>Delete Favorite</translation>
    </message>
    <message>
        <location filename="../src/app/MainWindowMaintenance.cpp" line="+20"/>
        <source>コンテンツの登録(&amp;R)...</source>
        <translation>&amp;Register Content...</translation>
    </message>
    <message>
        <location filename="../src/app/MainWindowSearchAndPlayback.cpp" line="+57"/>
        <location line="+25"/>
        <source>検索</source>
        <translation>Search</translation>
    </message>
    <message>
        <location line="-11"/>
        <location line="+3"/>
        <source>アーティスト:</source>
        <translation>Artist:</translation>
    </message>
    <message>
        <location line="-2"/>
        <location line="+3"/>
        <source>曲名:</source>
        <translation>Title:</translation>
    </message>
    <message>
        <location line="-2"/>
        <location line="+3"/>
        <source>ジャンル:</source>
        <translation>Genre:</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>ランダム</source>
        <translation>Random</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>新着順</source>
        <translation>Newest</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>新規検索...</source>
        <translation>New Search...</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>新しい条件で検索を行います</source>
        <translation>Searches with new conditions</translation>
    </message>
    <message>
        <location line="+178"/>
        <source>「%1」を開けませんでした: %2</source>
        <translation>Could not open &quot;%1&quot;: %2</translation>
    </message>
    <message>
        <location filename="../src/app/MainWindowTimers.cpp" line="+18"/>
        <source>オンタイマー(&amp;O)</source>
        <translation>&amp;On Timer</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>ON(&amp;O)</source>
        <translation>&amp;On</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>オンタイマーの設定(&amp;S)...</source>
        <translation>&amp;Set On Timer...</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>オフタイマー(&amp;F)</source>
        <translation>O&amp;ff Timer</translation>
    </message>
    <message>
        <location line="+8"/>
        <source>30分(&amp;t)</source>
        <translation>&amp;30 minutes</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>60分(&amp;6)</source>
        <translation>&amp;60 minutes</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>90分(&amp;9)</source>
        <translation>&amp;90 minutes</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>120分(&amp;1)</source>
        <translation>&amp;120 minutes</translation>
    </message>
    <message>
        <location filename="../src/app/MainWindowVolume.cpp" line="+23"/>
        <source>音量: %1%</source>
        <translation>Volume: %1%</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>音量(&amp;V)</source>
        <translation>&amp;Volume</translation>
    </message>
    <message>
        <location line="+14"/>
        <source>音量</source>
        <translation>Volume</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>大きく(&amp;U)</source>
        <translation>Volume &amp;Up</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>小さく(&amp;D)</source>
        <translation>Volume &amp;Down</translation>
    </message>
</context>
<context>
    <name>TFo_PLName</name>
    <message>
        <location filename="../src/app/PlaylistNameDialog.cpp" line="+19"/>
        <source>プレイリスト</source>
        <translation>Playlist</translation>
    </message>
    <message>
        <location line="+1"/>
        <location line="+4"/>
        <source>名前：</source>
        <translation>Name:</translation>
    </message>
    <message>
        <location line="-2"/>
        <source>新規プレイリスト</source>
        <translation>New playlist</translation>
    </message>
    <message>
        <location line="+13"/>
        <source>キャンセル</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>キャンセルします</source>
        <translation>Cancels</translation>
    </message>
    <message>
        <location line="+33"/>
        <source>指定された名前のプレイリストは既に存在します。<byte value="xd"/>上書きしますか？</source>
        <translation>A playlist with this name already exists.<byte value="xd"/>Do you want to overwrite it?</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>指定された名前のプレイリストは既に存在します。</source>
        <translation>A playlist with this name already exists.</translation>
    </message>
</context>
<context>
    <name>TFo_Regist</name>
    <message>
        <location filename="../src/app/RegistrationDialog.cpp" line="+27"/>
        <source>IDの取得に失敗しました。<byte value="xd"/><byte value="xd"/>・正しくインターネットに接続されていることを確認してください。<byte value="xd"/>・サーバに何らかの障害が発生している可能性があります。<byte value="xd"/>しばらく待ってから再度検索を実行してください。</source>
        <translation>Could not get an ID.<byte value="xd"/><byte value="xd"/>- Make sure you are connected to the Internet.<byte value="xd"/>- The server may be having problems.<byte value="xd"/>Please wait a while and try again.</translation>
    </message>
    <message>
        <location line="+32"/>
        <source>コンテンツの登録</source>
        <translation>Register Content</translation>
    </message>
    <message>
        <location line="+8"/>
        <source>新規</source>
        <translation>New</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>新しい作品をコンテンツリストに追加します</source>
        <translation>Adds a new work to the content list</translation>
    </message>
    <message>
        <location line="+1"/>
        <location line="+271"/>
        <source>削除</source>
        <translation>Delete</translation>
    </message>
    <message>
        <location line="-270"/>
        <source>選択中の曲を曲リストから削除します(Deleteキー)</source>
        <translation>Deletes the selected song from the song list (Delete key)</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>コンテンツリストです。チェックされている作品が公開対象になります。右クリックでメニューを表示します</source>
        <translation>The content list. Checked works are published. Right-click for a menu</translation>
    </message>
    <message>
        <location line="+1"/>
        <location line="+88"/>
        <source>コンテンツリスト:</source>
        <translation>Content list:</translation>
    </message>
    <message>
        <location line="-87"/>
        <source>アーティスト名を入力します(最大32文字)</source>
        <translation>Enter the artist&apos;s name (up to 32 characters)</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>作品名を入力します(最大32文字)</source>
        <translation>Enter the title of the work (up to 32 characters)</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>ジャンルを入力します(最大32文字)</source>
        <translation>Enter the genre (up to 32 characters)</translation>
    </message>
    <message>
        <location line="+8"/>
        <source>作品(MP3ファイルなど)を登録したURLを入力します(例: http://www.example.jp/music/song.mp3)</source>
        <translation>Enter the URL where the work (an MP3 file or the like) is (e.g. http://www.example.jp/music/song.mp3)</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>ホームページのURLを入力します(例: http://www.example.jp/)</source>
        <translation>Enter the URL of the home page (e.g. http://www.example.jp/)</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>保存</source>
        <translation>Save</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>現在の曲の変更を保存します</source>
        <translation>Saves the changes to the current song</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>・オリジナル作品をサーバに登録することができます。
・自分が配布する権利を所有している作品であれば、
自由に登録することができます。
・登録に違法性があるか、もしくは登録された内容が適
当ではないと判断した場合、登録された情報を予告無
く
削除することがあります。
・*印のある項目は必ず入力してください。
・転送する前に、入力内容に間違いが無いことを確認し
てください。</source>
        <translation>- You can register your original works with the server.
- Any work you hold the right to distribute
may be registered freely.
- Registered information may be deleted without
notice if its registration is unlawful or its
content is found inappropriate.
- Fields marked with * are required.
- Before sending, check that everything you
entered is correct.</translation>
    </message>
    <message>
        <location line="+10"/>
        <source>注意事項</source>
        <translation>Notes</translation>
    </message>
    <message>
        <location line="+9"/>
        <source>全て公開(&amp;A)</source>
        <translation>Publish &amp;All</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>全て非公開(&amp;N)</source>
        <translation>Publish &amp;None</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>テスト(&amp;T)</source>
        <translation>&amp;Test</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>作成した曲情報のリストで再生テストを行います</source>
        <translation>Test-plays the list of songs you made</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>送信(&amp;S)</source>
        <translation>&amp;Send</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>作成した曲情報のリストをサーバに送信します</source>
        <translation>Sends the list of songs you made to the server</translation>
    </message>
    <message>
        <location line="+59"/>
        <source>*アーティスト名:</source>
        <translation>*Artist:</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>*作品名:</source>
        <translation>*Title:</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>ジャンル:</source>
        <translation>Genre:</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>*コンテンツのURL:</source>
        <translation>*Content URL:</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Home PageのURL:</source>
        <translation>Home page URL:</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>コンテンツ情報:</source>
        <translation>Content details:</translation>
    </message>
    <message>
        <location line="+151"/>
        <source>この曲を曲リストから削除します。よろしいですか？</source>
        <translation>Delete this song from the song list?</translation>
    </message>
    <message>
        <location line="+34"/>
        <source>この内容で曲リストをサーバに送信します。よろしいですか？<byte value="xd"/><byte value="xd"/>・送信する前に、テストボタンを押してデータが正しく再生されることを確認してください。<byte value="xd"/>・ヘルプファイルの「曲の登録に関する注意事項」は必ずお読みください。</source>
        <translation>Send the song list to the server as it is?<byte value="xd"/><byte value="xd"/>- Before sending, press Test and check that the songs play correctly.<byte value="xd"/>- Be sure to read &quot;Notes on registering songs&quot; in the help.</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>送信</source>
        <translation>Send</translation>
    </message>
    <message>
        <location line="+10"/>
        <source>送信に成功しました。</source>
        <translation>The list was sent.</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>送信に失敗しました。</source>
        <translation>Sending failed.</translation>
    </message>
</context>
<context>
    <name>TFo_Search</name>
    <message>
        <location filename="../src/service/SearchDialog.cpp" line="+53"/>
        <location line="+1"/>
        <source>検索</source>
        <translation>Search</translation>
    </message>
    <message>
        <location line="+2"/>
        <location line="+1"/>
        <source>お気に入り名：</source>
        <translation>Favorite name:</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>新規お気に入り</source>
        <translation>New favorite</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>検索方法：</source>
        <translation>Search method:</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>新規検索</source>
        <translation>New search</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>追加検索</source>
        <translation>Add to list</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>検索するコンテンツの種類を選択します</source>
        <translation>Chooses the kinds of content to search for</translation>
    </message>
    <message>
        <location line="+1"/>
        <location line="+47"/>
        <source>検索対象:</source>
        <translation>Search for:</translation>
    </message>
    <message>
        <location line="-43"/>
        <source>Kalvunoのライブラリから検索します</source>
        <translation>Searches Kalvuno&apos;s library</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>インターネット全体から検索します</source>
        <translation>Searches the whole Internet</translation>
    </message>
    <message>
        <location line="+2"/>
        <location line="+40"/>
        <source>アーティスト名:</source>
        <translation>Artist:</translation>
    </message>
    <message>
        <location line="-39"/>
        <source>アーティストの名前に含まれる文字列を入力します。指定しない場合は全てのアーティストが対象になります。</source>
        <translation>Enter text found in the artist&apos;s name. Leave it empty for every artist.</translation>
    </message>
    <message>
        <location line="+1"/>
        <location line="+39"/>
        <source>曲名:</source>
        <translation>Title:</translation>
    </message>
    <message>
        <location line="-38"/>
        <source>曲名に含まれる文字列を入力します。指定しない場合は全ての曲が対象になります。</source>
        <translation>Enter text found in the song&apos;s title. Leave it empty for every song.</translation>
    </message>
    <message>
        <location line="+1"/>
        <location line="+38"/>
        <source>ジャンル:</source>
        <translation>Genre:</translation>
    </message>
    <message>
        <location line="-37"/>
        <source>ジャンルに含まれる文字列を入力します。指定しない場合は全てのジャンルが対象になります。</source>
        <translation>Enter text found in the genre. Leave it empty for every genre.</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>ランダム</source>
        <translation>Random</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>条件に当てはまる曲をランダムに選曲します</source>
        <translation>Picks matching songs at random</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>新着順</source>
        <translation>Newest</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>条件に当てはまる曲を新着順に選曲します</source>
        <translation>Picks matching songs, newest first</translation>
    </message>
    <message>
        <location line="+1"/>
        <location line="+5"/>
        <source>ランク順</source>
        <translation>By rank</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>最新</source>
        <translation>Latest</translation>
    </message>
    <message numerus="yes">
        <location line="+2"/>
        <source>%n週間前</source>
        <translation>
            <numerusform>%n week ago</numerusform>
            <numerusform>%n weeks ago</numerusform>
        </translation>
    </message>
    <message>
        <location line="+2"/>
        <source>作成するプレイリストの最大の曲数を指定します（最大100曲）</source>
        <translation>The largest number of songs in the playlist made (up to 100)</translation>
    </message>
    <message>
        <location line="+1"/>
        <location line="+24"/>
        <source>最大件数:</source>
        <translation>Maximum:</translation>
    </message>
    <message>
        <location line="-18"/>
        <source>キャンセル</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>キャンセルします</source>
        <translation>Cancels</translation>
    </message>
    <message>
        <location line="+17"/>
        <source>ソート順:</source>
        <translation>Order:</translation>
    </message>
    <message>
        <location line="+97"/>
        <source>お気に入り名を入力してください</source>
        <translation>Please enter a name for the favorite</translation>
    </message>
    <message>
        <location line="+10"/>
        <source>指定された名前のお気に入りは既に存在します。<byte value="xd"/>上書きしますか？</source>
        <translation>A favorite with this name already exists.<byte value="xd"/>Do you want to overwrite it?</translation>
    </message>
    <message>
        <location line="+8"/>
        <source>指定された名前のお気に入りは既に存在します。</source>
        <translation>A favorite with this name already exists.</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>検索対象がありません。</source>
        <translation>There is nothing to search.</translation>
    </message>
</context>
<context>
    <name>TFo_Setup</name>
    <message>
        <location filename="../src/app/SettingsDialog.cpp" line="+81"/>
        <source>環境の設定</source>
        <translation>Preferences</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>ダウンロード</source>
        <translation>Download</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>オンタイマー</source>
        <translation>On Timer</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>ローカルサーバ設定</source>
        <translation>Local Server</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>ブラウザ</source>
        <translation>Browser</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>キャンセル</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <location line="+25"/>
        <source>最後まで再生したコンテンツを自動的にダウンロードする</source>
        <translation>Download content played to the end automatically</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Kalvunoライブラリに登録されたコンテンツのみダウンロード</source>
        <translation>Download only content registered in the Kalvuno library</translation>
    </message>
    <message>
        <location line="+1"/>
        <location line="+1"/>
        <source>ダウンロード先</source>
        <translation>Download folder</translation>
    </message>
    <message>
        <location line="+17"/>
        <location line="+78"/>
        <source>説明</source>
        <translation>Description</translation>
    </message>
    <message>
        <location line="-75"/>
        <source>・Kalvunoでは、最後まで聞いたmp3を自動的にハードディスクにダウンロードすることができます。・この機能を利用するには、ダウンロード先フォルダに十分な空き容量のあるフォルダを指定してください。・ダウンロードを行わない場合は、「最後まで聞いた曲を自動的にダウンロードする」のチェックを外してください。</source>
        <translation>- Kalvuno can download the MP3s you listened to the end onto your disk automatically.
- To use this, choose a download folder with enough free space.
- If you do not want downloads, clear &quot;Download content played to the end automatically&quot;.</translation>
    </message>
    <message>
        <location line="+19"/>
        <location line="+9"/>
        <source>時</source>
        <translation>Hour</translation>
    </message>
    <message>
        <location line="-6"/>
        <location line="+8"/>
        <source>分</source>
        <translation>Minute</translation>
    </message>
    <message>
        <location line="-4"/>
        <source>時間:</source>
        <translation>Time:</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>再生対象</source>
        <translation>Play</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>続き</source>
        <translation>Resume</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>リスト</source>
        <translation>List</translation>
    </message>
    <message>
        <location line="+0"/>
        <location line="+3"/>
        <location line="+2"/>
        <source>お気に入り</source>
        <translation>Favorite</translation>
    </message>
    <message>
        <location line="-4"/>
        <location line="+7"/>
        <location line="+2"/>
        <source>プレイリスト</source>
        <translation>Playlist</translation>
    </message>
    <message>
        <location line="-6"/>
        <source>現在のお気に入り</source>
        <translation>Current favorite</translation>
    </message>
    <message>
        <location line="+0"/>
        <location line="+5"/>
        <source>指定</source>
        <translation>This one:</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>現在のプレイリスト</source>
        <translation>Current playlist</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>再生中でもオンタイマーを優先する</source>
        <translation>Start the on timer even while playing</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>オンタイマー始動と同時にオフタイマーを設定する</source>
        <translation>Set the off timer when the on timer starts</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>30分</source>
        <translation>30 minutes</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>60分</source>
        <translation>60 minutes</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>90分</source>
        <translation>90 minutes</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>120分</source>
        <translation>120 minutes</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>オフタイマー</source>
        <translation>Off Timer</translation>
    </message>
    <message>
        <location line="+15"/>
        <location line="+10"/>
        <source>置換するドメインネーム:</source>
        <translation>Domain name to replace:</translation>
    </message>
    <message>
        <location line="-9"/>
        <source>置き換えるサーバのドメインネームを入力してください（例: music.example.jp）</source>
        <translation>Enter the server&apos;s domain name to replace (e.g. music.example.jp)</translation>
    </message>
    <message>
        <location line="+1"/>
        <location line="+9"/>
        <source>プライベートアドレス:</source>
        <translation>Private address:</translation>
    </message>
    <message>
        <location line="-7"/>
        <source>ドメインネームの代わりに使うプライベートアドレスを入力してください（例: 192.168.0.10）</source>
        <translation>Enter the private address to use in place of the domain name (e.g. 192.168.0.10)</translation>
    </message>
    <message>
        <location line="+17"/>
        <source>再生と同時にホームページを開く</source>
        <translation>Open the artist&apos;s home page when a song plays</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>曲が始まるたびにデスクトップに通知する</source>
        <translation>Show a desktop notification when each song starts</translation>
    </message>
    <message>
        <location line="+71"/>
        <source>指定されたフォルダ &quot;%1&quot;は存在しません。</source>
        <translation>The folder &quot;%1&quot; does not exist.</translation>
    </message>
</context>
<context>
    <name>TFo_Video</name>
    <message>
        <location filename="../src/player/VideoWindow.cpp" line="+30"/>
        <source>ビデオ</source>
        <translation>Video</translation>
    </message>
</context>
<context>
    <name>main</name>
    <message>
        <location filename="../src/app/main.cpp" line="+119"/>
        <source>Kalvuno を終了できませんでした。</source>
        <translation>Could not close the running Kalvuno.</translation>
    </message>
</context>
</TS>
