<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN" sourcelanguage="en_US">
<context>
    <name>LauncherMain</name>
    <message>
        <source>%1 was not found in the same folder!</source>
        <extracomment>Message box when the renderer program is missing; %1 is its file name.</extracomment>
        <translation>在同一文件夹中找不到 %1！</translation>
    </message>
</context>
<context>
    <name>SettingsDialog</name>
    <message>
        <source>Music</source>
        <extracomment>Frame of the music choice.</extracomment>
        <translation>背景音乐</translation>
    </message>
    <message>
        <source>None</source>
        <extracomment>Music choice 0: no music.</extracomment>
        <translation>无</translation>
    </message>
    <message>
        <source>CD</source>
        <extracomment>Music choice 1: an audio CD (room for about 50 pixels).</extracomment>
        <translation>音乐CD</translation>
    </message>
    <message>
        <source>MP3, WAV</source>
        <extracomment>Music choice 2: an MP3 or WAV file.</extracomment>
        <translation>MP3、WAV</translation>
    </message>
    <message>
        <source>Repeat</source>
        <extracomment>Beside the box holding the CD track to repeat (about 70 pixels).</extracomment>
        <translation>单曲循环</translation>
    </message>
    <message>
        <source>Number of notes</source>
        <extracomment>Frame of the bill count.</extracomment>
        <translation>钞票数量</translation>
    </message>
    <message>
        <source>%1 notes</source>
        <extracomment>The bill count: %1 is the number (100 to 5000), then its unit.</extracomment>
        <translation>%1 张</translation>
    </message>
    <message>
        <source>Max. at once</source>
        <extracomment>Below the count: it is the most shown at once. About 97 pixels; it may wrap onto a second line where the face&apos;s lines are low enough (16 pixels).</extracomment>
        <translation>同时显示上限</translation>
    </message>
    <message>
        <source>OK</source>
        <extracomment>Button: save the settings and close.</extracomment>
        <translation>确定</translation>
    </message>
    <message>
        <source>Cancel</source>
        <extracomment>Button: close without saving.</extracomment>
        <translation>取消</translation>
    </message>
    <message>
        <source>Open File</source>
        <extracomment>The file chooser&apos;s title.</extracomment>
        <translation>打开文件</translation>
    </message>
    <message>
        <source>Music files (MP3 WAV)</source>
        <extracomment>The file chooser&apos;s filter name (the patterns follow it).</extracomment>
        <translation>音乐文件 (MP3 WAV)</translation>
    </message>
    <message>
        <source>This file cannot be chosen.</source>
        <extracomment>First line of the message refusing a chosen file.</extracomment>
        <translation>无法选择此文件。</translation>
    </message>
    <message>
        <source>The file&apos;s folder or name holds characters the settings file cannot store (characters outside Shift_JIS).
Rename the file or move it elsewhere, then choose it again.</source>
        <translation>文件的位置或名称中含有设置文件无法保存的字符（Shift_JIS 以外的字符）。
请重命名文件或将其移到别处，然后重新选择。</translation>
    </message>
    <message>
        <source>The file&apos;s folder and name are too long for the settings file (at most %1 bytes).
Move the file to a shorter folder, then choose it again.</source>
        <extracomment>%1 is the greatest length, in bytes.</extracomment>
        <translation>文件的位置和名称太长，设置文件无法保存（最多 %1 字节）。
请将文件移到较短的位置，然后重新选择。</translation>
    </message>
    <message>
        <source>The settings could not be saved.
%1</source>
        <extracomment>%1 is the settings file&apos;s path.</extracomment>
        <translation>无法保存设置。
%1</translation>
    </message>
</context>
</TS>
