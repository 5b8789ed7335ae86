#!/usr/bin/python3
"""Writes the fuzzers' seed corpora: fuzz/<target>/corpus/.

    /usr/bin/python3 fuzz/make_corpora.py

The profile and settings seeds are laid out the way FuzzedDataProvider
takes its input apart: strings from the front, each ended by a backslash
and one more byte (two backslashes stand for one), the file's bytes after
them, and the single-byte numbers from the very end, last one first.
"""
import os
import shutil
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def corpus(target, seeds):
    folder = os.path.join(HERE, target, "corpus")
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    for name, data in seeds.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)


def strings(*texts):
    return b"".join(t.replace(b"\\", b"\\\\") + b"\\x" for t in texts)


MODE = "BGM区分".encode("cp932")
REPEAT = "BGMﾘﾋﾟｰﾄ".encode("cp932")
FILE = "BGMﾌｧｲﾙ".encode("cp932")


MARK = b"\xef\xbb\xbf"  # what editors put before a UTF-8 file

# The file's size, both targets' fill byte: as it comes (below 252), exactly
# the size cap, short of the cap by the new line with an LF or with a CRLF,
# beyond the cap.
AS_IT_COMES, AT_CAP, ROOM_FOR_LF, ROOM_FOR_CRLF, BEYOND_CAP = 0, 252, 253, 254, 255


def profile_seed(mode, section, key, value, other_section, other_key, contents, fill=AS_IT_COMES):
    # mode: bit 0 no file at all; bit 4 a UTF-8 mark before the contents;
    # bit 5 the write sets key and other_key at once.
    return strings(section, key, value, other_section, other_key) + contents + bytes([fill, mode])


def settings_seed(key, value, contents, pick, mode, fill=AS_IT_COMES):
    # pick below 192 chooses one of the six keys (by 32s); mode bit 0: no
    # file, bit 1: the music file exists, bit 2: a UTF-8 mark before the
    # contents, bit 3: Width written with it, bits 4-7: the other key watched.
    return strings(key.encode(), value.encode()) + contents + bytes([fill, pick, mode])


def bmp(width, height, bits, fill):
    row = (width * bits // 8 + 3) // 4 * 4
    pixels = b"".join((fill * width)[: width * bits // 8].ljust(row, b"\0") for _ in range(abs(height)))
    offset = 14 + 40
    header = b"BM" + struct.pack("<IHHI", offset + len(pixels), 0, 0, offset)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, bits, 0, len(pixels), 2835, 2835, 0, 0)
    return header + info + pixels


corpus("profile", {
    "plain": profile_seed(0, b"Section", b"Num", b" 2000", b"Section", b"Width",
                          b"[Section]\r\nNum= 100\r\nWidth= 1024\r\n"),
    "lone_cr_last": profile_seed(0, b"Section", b"Width", b" 1024", b"Section", FILE,
                                 b"[Section]\r\nNum= 100\r\n" + FILE + b"=/m/tone.mp3\r"),
    "lone_cr_all": profile_seed(2, b"Section", b"Height", b" 768", b"Other", b"A",
                                b"[Section]\rNum= 1\r[Other]\rA=2\r"),
    "nul_value": profile_seed(0, b"Section", b"Num", b" 5", b"Section", b"X",
                              b"[Section]\r\nNum=12\x0034\r\nX=7\r\n"),
    "no_file": profile_seed(1, b"Section", FILE, b"/m/a.mp3", b"Section", b"Num", b""),
    "other_section": profile_seed(4, b"Section", b"Num", b" 3", b"Other", b"Num",
                                  b"; c\n[Other]\nNum=1\n\n[section]\n  num = 2 \n"),
    "no_newline": profile_seed(6, b"Section", b"Width", b" 800", b"Section", b"Num",
                               b"[Section]\r\nNum= 1"),
    "japanese_keys": profile_seed(8, b"Section", MODE, b" 2", b"Section", REPEAT,
                                  b"[Section]\r\n" + REPEAT + b"= 3\r\n" + MODE + b"= 1\r\n"),
    "line_break_refused": profile_seed(0, b"Section", b"Num", b" 1\r\n[Evil]", b"Section", b"Num",
                                       b"[Section]\r\nNum= 1\r\n"),
    "too_big": profile_seed(0, b"Section", b"Num", b" 1", b"Section", b"Num",
                            b"[Section]\r\nNum= 1\r\n", BEYOND_CAP),
    "nul_in_key_written": profile_seed(0, b"Section", b"W\x00xyz", b" 7\x0099", b"Section", b"Num",
                                       b"[Section]\r\nNum= 1\r\n"),
    "at_cap_new_key": profile_seed(0, b"Section", b"Width", b" 1024", b"Section", b"Num",
                                   b"[Section]\r\nNum= 300\r\n", AT_CAP),
    "at_cap_same_length": profile_seed(0, b"Section", b"Num", b" 301", b"Section", b"Width",
                                       b"[Section]\r\nNum= 300\r\n", AT_CAP),
    "near_cap_lf_fits": profile_seed(0, b"Section", b"Width", b" 1024", b"Section", b"Num",
                                     b"[Section]\nNum= 300\n", ROOM_FOR_LF),
    "near_cap_crlf_does_not": profile_seed(0, b"Section", b"Width", b" 1024", b"Section", b"Num",
                                           b"[Section]\r\nNum= 300\r\n", ROOM_FOR_LF),
    "near_cap_crlf_fits": profile_seed(0x10, b"Section", b"Width", b" 1024", b"Section", b"Num",
                                       b"[Section]\r\nNum= 300\r\n", ROOM_FOR_CRLF),
    "near_cap_two_keys": profile_seed(0x20, b"Section", b"Num", b" 301", b"Section", b"Width",
                                      b"[Section]\nNum= 300\n", ROOM_FOR_LF),
    "utf8_mark": profile_seed(0x10, b"Section", b"Width", b" 1024", b"Section", b"Num",
                              b"[Section]\r\nNum= 300\r\n"),
    "utf8_mark_alone": profile_seed(0x10, b"Section", b"Width", b" 1024", b"Other", b"A", b""),
    "two_keys": profile_seed(0x20, b"Section", MODE, b" 1", b"Section", REPEAT,
                             b"[Section]\r\nNum= 1\r\n" + REPEAT + b"= 3\r\n"),
})

corpus("settings", {
    "num_in_file": settings_seed("", " 2500", b"[Section]\r\nNum= 100\r\n" + MODE + b"= 2\r\n" + FILE +
                                 b"=/x.mp3\r\n", 0, 2),
    "no_file_width": settings_seed("", " 1024", b"", 4 * 32, 1),
    "mode_lone_cr": settings_seed("", " 1", b"[Section]\r\nNum= 300\r\n" + FILE + b"=/m/tone.mp3\r",
                                  1 * 32, 2),
    "repeat_nul": settings_seed("", " 3", b"[Section]\r\nNum=12\x0034\r\n" + REPEAT + b"=-1.5\r\n",
                                2 * 32, 0),
    "file_path_japanese": settings_seed("", "/音楽/ソ表.mp3",
                                        b"; c\r\n[Other]\r\nNum=7\r\n[Section]\r\nHeight= 768\r\n",
                                        3 * 32, 2),
    "any_key": settings_seed("HomePage", "https://nivorelle.example/",
                             b"[section]\n  num =  2000  \n", 255, 0),
    "unstorable_value": settings_seed("", "/m/a\u00a2.mp3", b"[Section]\r\nNum= 1\r\n", 3 * 32, 0),
    "emoji_refused": settings_seed("", "/m/\U0001F600.mp3", b"[Section]\r\nNum= 1\r\n", 3 * 32, 0),
    "line_break_refused": settings_seed("", " 1\r\n[Evil]", b"[Section]\r\nNum= 1\r\n", 0, 0),
    "num_70000_abc": settings_seed("", "abc", b"[Section]\r\nNum=70000\r\n", 1 * 32, 2),
    "utf8_mark": settings_seed("", "/m/a.mp3", b"[Section]\r\nNum= 300\r\n" + MODE + b"= 2\r\n",
                               3 * 32, 2 | 4),
    "at_cap_width": settings_seed("", " 1024", b"[Section]\r\nNum= 300\r\n", 4 * 32, 2, AT_CAP),
    "near_cap_with_width": settings_seed("", " 2500", b"[Section]\nNum= 300\n", 0, 8 | 2,
                                         ROOM_FOR_LF),
    "near_cap_crlf": settings_seed("", " 1024", b"[Section]\r\nNum= 300\r\n", 4 * 32, 4,
                                   ROOM_FOR_CRLF),
    "beyond_cap": settings_seed("", " 1024", b"[Section]\r\nNum= 300\r\n", 4 * 32, 0, BEYOND_CAP),
    "with_width": settings_seed("", " 1", b"[Section]\r\nNum= 300\r\n", 1 * 32, 8),
})

corpus("mci_grammar", {name: text.encode() for name, text in {
    "open_cd": "open cdaudio",
    "open_file": 'open "/home/u/Music/a b.mp3" type MPEGVideo Alias MP3Play',
    "set_tmsf": "set cdaudio time format tmsf",
    "play": "play cdaudio",
    "play_tmsf": "play cdaudio from 03:00:00:00",
    "play_short": "play cdaudio from 3:1",
    "play_error_text": "play cdaudio from Error:282",
    "play_file": "play MP3Play from 0",
    "status_pos_track": "status cdaudio position track 2",
    "status_current": "status cdaudio current track",
    "status_tracks": "status cdaudio number of tracks",
    "status_mode": "status MP3Play mode",
    "stop": "stop cdaudio",
    "close": "close MP3Play",
    "quote_open": 'open "unclosed',
    "dup_alias": "open cdaudio alias a alias b",
}.items()})

def words(*ws):
    # Arguments as the command-line targets take them: each ended by a NUL.
    return b"".join(w.encode() + b"\0" for w in ws)


def le_int(value):
    # A FuzzedDataProvider int, in the bytes it takes from the end.
    return struct.pack("<I", (value + 2**31) % 2**32)


def display_seed(which, all_monitors, keep_aspect, max_fps, args, contents):
    # which: bit 0 AllMonitors written, bit 1 KeepAspect, bit 2 MaxFps.
    return (strings(words(*args)) + contents + le_int(max_fps) + le_int(keep_aspect) +
            le_int(all_monitors) + bytes([which]))


corpus("window_id", {name: text.encode() for name, text in {
    "hex": "0x2a00007", "hex_capital": "0X1F", "decimal": "48234503", "zero": "0", "hex_zero": "0x0",
    "top": "4294967295", "past_top": "4294967296", "hex_past_top": "0x100000000", "bare_0x": "0x",
    "trailing": "12abc", "sign": "-5", "blank": " 42", "count": "5000", "leading_zeros": "000100",
}.items()})

corpus("command_line", {
    "root": b"\0" + words("-root"),
    "root_host_window": b"\1" + words("--root", "0x2a"),
    "window_id_count": b"\0" + words("--window-id", "0x2a", "--count=300"),
    "own_window_options": b"\0" + words("-window", "--max-fps", "60", "--primary-only", "--keep-aspect"),
    "count_missing": b"\0" + words("--root", "--count"),
    "count_out_of_range": b"\0" + words("--root", "--count", "99"),
    "bad_id": b"\0" + words("-window-id=abc"),
    "help": b"\0" + words("--help"),
    "run": b"\0" + words("/s"),
    "preview": b"\0" + words("/p", "1234"),
    "configure": b"\0" + words("/c:5678"),
    "xsecurelock_empty": b"\3" + words("0x2a"),
    "fps_unpaced_inline": b"\0" + words("--root", "-max-fps=0", "-fps"),
})

corpus("idle_args", {
    "seconds": words("300"), "zero": words("0"), "top": words("86400"), "past_top": words("86401"),
    "leading_zeros": words("000300"), "two_words": words("1", "2"), "none": b"", "letters": words("12a"),
    "sign": words("+5"),
})

corpus("run_record", {
    "record": strings(b"run-4242.pid") + b"4242 123456 0b6d1f5e-2c1a-4d7e-9a3b-5f8e2d7c6a10\n",
    "stop_stamp": strings(b"stop.stamp") + b"17 99 boot\n",
    "no_line_end": strings(b"run-1.pid") + b"1 2 b",
    "leading_zero": strings(b"run-0042.pid") + b"0042 1 b\n",
    "pid_past_top": strings(b"run-1073741824.pid") + b"1073741824 1 b\n",
    "four_fields": strings(b"run-7.pid.tmp") + b"7 1 b c\n",
    "control_in_boot": strings(b"run-.pid") + b"7 1 b\tc\n",
})

corpus("home_page", {name: text.encode() for name, text in {
    "default": "https://nivorelle.example/",
    "query_fragment": "http://example.test/a?b=1#c",
    "zone": "http://[::1%25eth0]:8080/",
    "ipv4_before_gap": "http://[1.8.8.8::]/",
    "zone_percent": "http://[::%25%259.]",
    "japanese": "http://例え.jp/パス",
    "future_literal": "http://[v1.x]/",
    "user_port": "http://user:pw@host:65535/p",
    "no_scheme": "example.test/a",
    "file": "file:///etc/passwd",
    "percent_host": "http://%41/",
}.items()})

corpus("cd_sheet", {
    "cue": b"\0FILE \"a.bin\" BINARY\r\n  TRACK 01 AUDIO\r\n    INDEX 01 00:00:00\r\n",
    "toc": b"\1CD_DA\nTRACK AUDIO\nAUDIOFILE \"a.bin\" 0\n",
    "bin_with_fifo": b"\2FILE f.bin BINARY\n  TRACK 01 AUDIO\n",
    "folder": b"\0  file d BINARY\n",
    "no_sheet": b"\3FILE f.bin BINARY\n",
    "absolute_missing": b"\1DATAFILE \"/nonexistent/x.bin\"\n",
    "unclosed_quote": b"\0FILE \"a.bin\n",
})

corpus("display_keys", {
    "plain": display_seed(0, 0, 0, 0, [], b"[Section]\r\nAllMonitors= 0\r\nKeepAspect= 1\r\nMaxFps= 30\r\n"),
    "written": display_seed(7, 1, 0, 60, [], b"[Section]\r\nNum= 1000\r\n"),
    "negative_fps": display_seed(4, 0, 0, -3, [], b"[Section]\r\nMaxFps= 144\r\n"),
    "overrides": display_seed(0, 0, 0, 0, ["--max-fps", "0", "--primary-only", "--keep-aspect", "--count=300"],
                              b"[Section]\r\nMaxFps=abc\r\n"),
    "utf8_mark": display_seed(1, 0, 0, 0, [], b"\xef\xbb\xbf[section]\n  maxfps = 12x\n"),
})

corpus("bmp", {
    "rgb_4x4.bmp": bmp(4, 4, 24, b"\x10\x20\xc8"),
    "rgb_3x2_padded.bmp": bmp(3, 2, 24, b"\x03\x02\x01"),
    "rgba_2x2_top_down.bmp": bmp(2, -2, 32, b"\x03\x02\x01\x04"),
    "gray_5x1.bmp": bmp(5, 1, 8, b"\x7f"),
})
