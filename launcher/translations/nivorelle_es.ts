<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="es_ES" sourcelanguage="en_US">
<context>
    <name>LauncherMain</name>
    <message>
        <source>%1 was not found in the same folder!</source>
        <extracomment>Message box when the renderer program is missing; %1 is its file name.</extracomment>
        <translation>¡No se encontró %1 en la misma carpeta!</translation>
    </message>
</context>
<context>
    <name>SettingsDialog</name>
    <message>
        <source>Music</source>
        <extracomment>Frame of the music choice.</extracomment>
        <translation>Música</translation>
    </message>
    <message>
        <source>None</source>
        <extracomment>Music choice 0: no music.</extracomment>
        <translation>Ninguna</translation>
    </message>
    <message>
        <source>CD</source>
        <extracomment>Music choice 1: an audio CD (room for about 50 pixels).</extracomment>
        <translation>CD</translation>
    </message>
    <message>
        <source>MP3, WAV</source>
        <extracomment>Music choice 2: an MP3 or WAV file.</extracomment>
        <translation>MP3, WAV</translation>
    </message>
    <message>
        <source>Repeat</source>
        <extracomment>Beside the box holding the CD track to repeat (about 70 pixels).</extracomment>
        <translation>Repetir</translation>
    </message>
    <message>
        <source>Number of notes</source>
        <extracomment>Frame of the bill count.</extracomment>
        <translation>Número de billetes</translation>
    </message>
    <message>
        <source>%1 notes</source>
        <extracomment>The bill count: %1 is the number (100 to 5000), then its unit.</extracomment>
        <translation>%1 billetes</translation>
    </message>
    <message>
        <source>Max. at once</source>
        <extracomment>Below the count: it is the most shown at once. About 97 pixels; it may wrap onto a second line where the face&apos;s lines are low enough (16 pixels).</extracomment>
        <translation>Máx. a la vez</translation>
    </message>
    <message>
        <source>OK</source>
        <extracomment>Button: save the settings and close.</extracomment>
        <translation>Aceptar</translation>
    </message>
    <message>
        <source>Cancel</source>
        <extracomment>Button: close without saving.</extracomment>
        <translation>Cancelar</translation>
    </message>
    <message>
        <source>Open File</source>
        <extracomment>The file chooser&apos;s title.</extracomment>
        <translation>Abrir archivo</translation>
    </message>
    <message>
        <source>Music files (MP3 WAV)</source>
        <extracomment>The file chooser&apos;s filter name (the patterns follow it).</extracomment>
        <translation>Archivos de música (MP3 WAV)</translation>
    </message>
    <message>
        <source>This file cannot be chosen.</source>
        <extracomment>First line of the message refusing a chosen file.</extracomment>
        <translation>No se puede elegir este archivo.</translation>
    </message>
    <message>
        <source>The file&apos;s folder or name holds characters the settings file cannot store (characters outside Shift_JIS).
Rename the file or move it elsewhere, then choose it again.</source>
        <translation>La carpeta o el nombre del archivo contiene caracteres que el archivo de configuración no puede guardar (caracteres fuera de Shift_JIS).
Cambie el nombre del archivo o muévalo a otro lugar y vuelva a elegirlo.</translation>
    </message>
    <message>
        <source>The file&apos;s folder and name are too long for the settings file (at most %1 bytes).
Move the file to a shorter folder, then choose it again.</source>
        <extracomment>%1 is the greatest length, in bytes.</extracomment>
        <translation>La carpeta y el nombre del archivo son demasiado largos para el archivo de configuración (%1 bytes como máximo).
Mueva el archivo a una carpeta más corta y vuelva a elegirlo.</translation>
    </message>
    <message>
        <source>The settings could not be saved.
%1</source>
        <extracomment>%1 is the settings file&apos;s path.</extracomment>
        <translation>No se pudo guardar la configuración.
%1</translation>
    </message>
</context>
</TS>
