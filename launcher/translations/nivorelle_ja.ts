<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja_JP" sourcelanguage="en_US">
<context>
    <name>LauncherMain</name>
    <message>
        <source>%1 was not found in the same folder!</source>
        <extracomment>Message box when the renderer program is missing; %1 is its file name.</extracomment>
        <translation>%1 が同じﾌｫﾙﾀﾞに見つかりません！</translation>
    </message>
</context>
<context>
    <name>SettingsDialog</name>
    <message>
        <source>Music</source>
        <extracomment>Frame of the music choice.</extracomment>
        <translation>BGM</translation>
    </message>
    <message>
        <source>None</source>
        <extracomment>Music choice 0: no music.</extracomment>
        <translation>なし</translation>
    </message>
    <message>
        <source>CD</source>
        <extracomment>Music choice 1: an audio CD (room for about 50 pixels).</extracomment>
        <translation>音楽CD</translation>
    </message>
    <message>
        <source>MP3, WAV</source>
        <extracomment>Music choice 2: an MP3 or WAV file.</extracomment>
        <translation>MP3、WAV</translation>
    </message>
    <message>
        <source>Repeat</source>
        <extracomment>Beside the box holding the CD track to repeat (about 70 pixels).</extracomment>
        <translation>曲目をﾘﾋﾟｰﾄ</translation>
    </message>
    <message>
        <source>Number of notes</source>
        <extracomment>Frame of the bill count.</extracomment>
        <translation>一万円札の枚数</translation>
    </message>
    <message>
        <source>%1 notes</source>
        <extracomment>The bill count: %1 is the number (100 to 5000), then its unit.</extracomment>
        <translation>%1枚</translation>
    </message>
    <message>
        <source>Max. at once</source>
        <extracomment>Below the count: it is the most shown at once. About 97 pixels; it may wrap onto a second line where the face&apos;s lines are low enough (16 pixels).</extracomment>
        <translation>同時に表示する万札の最大枚数</translation>
    </message>
    <message>
        <source>OK</source>
        <extracomment>Button: save the settings and close.</extracomment>
        <translation>設定</translation>
    </message>
    <message>
        <source>Cancel</source>
        <extracomment>Button: close without saving.</extracomment>
        <translation>ｷｬﾝｾﾙ</translation>
    </message>
    <message>
        <source>Open File</source>
        <extracomment>The file chooser&apos;s title.</extracomment>
        <translation>ﾌｧｲﾙを開く</translation>
    </message>
    <message>
        <source>Music files (MP3 WAV)</source>
        <extracomment>The file chooser&apos;s filter name (the patterns follow it).</extracomment>
        <translation>BGMﾌｧｲﾙ (MP3 WAV)</translation>
    </message>
    <message>
        <source>This file cannot be chosen.</source>
        <extracomment>First line of the message refusing a chosen file.</extracomment>
        <translation>このファイルは選べません。</translation>
    </message>
    <message>
        <source>The file&apos;s folder or name holds characters the settings file cannot store (characters outside Shift_JIS).
Rename the file or move it elsewhere, then choose it again.</source>
        <translation>ファイルの場所か名前に、設定ファイルに保存できない文字（Shift_JIS にない文字）が含まれています。
ファイルの名前を変えるか、別の場所に置いてから選び直してください。</translation>
    </message>
    <message>
        <source>The file&apos;s folder and name are too long for the settings file (at most %1 bytes).
Move the file to a shorter folder, then choose it again.</source>
        <extracomment>%1 is the greatest length, in bytes.</extracomment>
        <translation>ファイルの場所と名前が長すぎて、設定ファイルに保存できません（%1 バイトまで）。
短い場所に置いてから選び直してください。</translation>
    </message>
    <message>
        <source>The settings could not be saved.
%1</source>
        <extracomment>%1 is the settings file&apos;s path.</extracomment>
        <translation>設定を保存できませんでした。
%1</translation>
    </message>
</context>
</TS>
