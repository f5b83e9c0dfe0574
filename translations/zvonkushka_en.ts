<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<context>
    <name>Check</name>
    <message>
        <source>there is no such file</source>
        <translation>there is no such file</translation>
    </message>
    <message>
        <source>it cannot be opened: not a regular file, no permission, or a read error; the piano shows an error at start and the instrument buttons keep their defaults</source>
        <translation>it cannot be opened: not a regular file, no permission, or a read error; the piano shows an error at start and the instrument buttons keep their defaults</translation>
    </message>
    <message>
        <source>line %1 is not a whole number (%2): the piano shows an error at start, and instrument buttons %1 to 12 keep their defaults</source>
        <translation>line %1 is not a whole number (%2): the piano shows an error at start, and instrument buttons %1 to 12 keep their defaults</translation>
    </message>
    <message>
        <source>%1 instruments, General MIDI programs %2</source>
        <translation>%1 instruments, General MIDI programs %2</translation>
    </message>
    <message>
        <source>only %1 lines: instrument buttons %2 to 12 play program 0</source>
        <translation>only %1 lines: instrument buttons %2 to 12 play program 0</translation>
    </message>
    <message>
        <source>it cannot be read: not a regular file, no permission, or a read error; the help panel says it is not found</source>
        <translation>it cannot be read: not a regular file, no permission, or a read error; the help panel says it is not found</translation>
    </message>
    <message>
        <source>%1 lines of help</source>
        <translation>%1 lines of help</translation>
    </message>
    <message>
        <source>shown cut short: the file is larger than 4 MiB</source>
        <translation>shown cut short: the file is larger than 4 MiB</translation>
    </message>
    <message>
        <source>shown cut short: it has more than 10000 lines</source>
        <translation>shown cut short: it has more than 10000 lines</translation>
    </message>
    <message>
        <source>it cannot be read</source>
        <translation>it cannot be read</translation>
    </message>
    <message>
        <source>a picture of %1 x %2 pixels</source>
        <translation>a picture of %1 x %2 pixels</translation>
    </message>
    <message>
        <source>it is larger than %1 KiB</source>
        <translation>it is larger than %1 KiB</translation>
    </message>
    <message>
        <source>it is not a standard MIDI file, or a damaged one (%1)</source>
        <translation>it is not a standard MIDI file, or a damaged one (%1)</translation>
    </message>
    <message>
        <source>it cannot be read: not a regular file, no permission, or a read error</source>
        <translation>it cannot be read: not a regular file, no permission, or a read error</translation>
    </message>
    <message>
        <source>%1 s long</source>
        <translation>%1 s long</translation>
    </message>
    <message>
        <source>instruments %1 and drums</source>
        <translation>instruments %1 and drums</translation>
    </message>
    <message>
        <source>instruments %1</source>
        <translation>instruments %1</translation>
    </message>
    <message>
        <source>drums only</source>
        <translation>drums only</translation>
    </message>
    <message>
        <source>no tune: plays to listen in the lessons</source>
        <translation>no tune: plays to listen in the lessons</translation>
    </message>
    <message>
        <source>the lessons&apos; tune: track %1 &quot;%2&quot;, channel %3, instrument %4, steps: %5, keys in one step: at most %6, %7 to %8, the first at %9 s</source>
        <translation>the lessons&apos; tune: track %1 &quot;%2&quot;, channel %3, instrument %4, steps: %5, keys in one step: at most %6, %7 to %8, the first at %9 s</translation>
    </message>
    <message>
        <source>the tune begins after %1 s: the lesson waits that long for its first key</source>
        <translation>the tune begins after %1 s: the lesson waits that long for its first key</translation>
    </message>
    <message>
        <source>absent</source>
        <translation>absent</translation>
    </message>
    <message>
        <source>refused: %1</source>
        <translation>refused: %1</translation>
    </message>
    <message>
        <source>read</source>
        <translation>read</translation>
    </message>
</context>
<context>
    <name>CommandLine</name>
    <message>
        <source>read the data files from DIR, not the working directory</source>
        <translation>read the data files from DIR, not the working directory</translation>
    </message>
    <message>
        <source>--data needs a folder name</source>
        <translation>--data needs a folder name</translation>
    </message>
    <message>
        <source>do not light the keys with the notes of a playing song</source>
        <translation>do not light the keys with the notes of a playing song</translation>
    </message>
    <message>
        <source>draw the window F times as large (1-4 by 0.25, or fit)</source>
        <translation>draw the window F times as large (1-4 by 0.25, or fit)</translation>
    </message>
    <message>
        <source>--zoom takes fit or a factor from 1 to 4 in steps of 0.25 (1, 1.25, 1.5 ... 4), not %1</source>
        <translation>--zoom takes fit or a factor from 1 to 4 in steps of 0.25 (1, 1.25, 1.5 ... 4), not %1</translation>
    </message>
    <message>
        <source>show this help and exit</source>
        <translation>show this help and exit</translation>
    </message>
    <message>
        <source>show the program&apos;s name and version and exit</source>
        <translation>show the program&apos;s name and version and exit</translation>
    </message>
    <message>
        <source>option --%1 takes no value</source>
        <translation>option --%1 takes no value</translation>
    </message>
    <message>
        <source>option --%1 needs a value: --%1 %2</source>
        <translation>option --%1 needs a value: --%1 %2</translation>
    </message>
    <message>
        <source>unknown option %1; see --help</source>
        <translation>unknown option %1; see --help</translation>
    </message>
    <message>
        <source>Qt&apos;s option -%1 takes its value as the next argument</source>
        <translation>Qt&apos;s option -%1 takes its value as the next argument</translation>
    </message>
    <message>
        <source>Qt&apos;s option %1 needs a value</source>
        <translation>Qt&apos;s option %1 needs a value</translation>
    </message>
    <message>
        <source>the piano was closed, or the help or version was shown</source>
        <translation>the piano was closed, or the help or version was shown</translation>
    </message>
    <message>
        <source>there is no graphical display to show the piano on</source>
        <translation>there is no graphical display to show the piano on</translation>
    </message>
    <message>
        <source>a wrong command line, or a data folder that cannot be used</source>
        <translation>a wrong command line, or a data folder that cannot be used</translation>
    </message>
    <message>
        <source>cannot use the data folder %1: %2</source>
        <translation>cannot use the data folder %1: %2</translation>
    </message>
    <message>
        <source>there is no graphical display to show the piano on (DISPLAY is not set).
Start it from a desktop session, or under Xvfb.</source>
        <translation>there is no graphical display to show the piano on (DISPLAY is not set).
Start it from a desktop session, or under Xvfb.</translation>
    </message>
    <message>
        <source>A full-screen on-screen piano for children, played with the mouse alone.
The &quot;X&quot; button at the top right closes it.

</source>
        <translation>A full-screen on-screen piano for children, played with the mouse alone.
The &quot;X&quot; button at the top right closes it.

</translation>
    </message>
    <message>
        <source>Data files, read from the working directory, or from DIR with --data:
  instr.ini     the instruments: twelve General MIDI program numbers 0-127,
                one a line, for instrument buttons 1 to 12 (read at start)
  fon.bmp       optional background picture, tiled over the window
                (read at start)
  help.tx       the help text, Windows-1251 or UTF-8 (read each time the window
                becomes active, so it may be edited while the piano runs)
  1.mid..6.mid  the songs of the six song buttons, standard MIDI files
                (each read when its button is clicked)

</source>
        <translation>Data files, read from the working directory, or from DIR with --data:
  instr.ini     the instruments: twelve General MIDI program numbers 0-127,
                one a line, for instrument buttons 1 to 12 (read at start)
  fon.bmp       optional background picture, tiled over the window
                (read at start)
  help.tx       the help text, Windows-1251 or UTF-8 (read each time the window
                becomes active, so it may be edited while the piano runs)
  1.mid..6.mid  the songs of the six song buttons, standard MIDI files
                (each read when its button is clicked)

</translation>
    </message>
    <message>
        <source>Options:
</source>
        <translation>Options:
</translation>
    </message>
    <message>
        <source>
Qt&apos;s own options are passed on to Qt, e.g. -platform NAME, -display DISPLAY,
-style STYLE, -reverse.

</source>
        <translation>
Qt&apos;s own options are passed on to Qt, e.g. -platform NAME, -display DISPLAY,
-style STYLE, -reverse.

</translation>
    </message>
    <message>
        <source>Exit status:
</source>
        <translation>Exit status:
</translation>
    </message>
    <message>
        <source>how song buttons play: listen (default), follow or magic</source>
        <translation>how song buttons play: listen (default), follow or magic</translation>
    </message>
    <message>
        <source>--songs takes listen, follow or magic, not %1</source>
        <translation>--songs takes listen, follow or magic, not %1</translation>
    </message>
    <message>
        <source>[Qt options]</source>
        <translation>[Qt options]</translation>
    </message>
    <message>
        <source>Usage:</source>
        <translation>Usage:</translation>
    </message>
    <message>
        <source>cannot open an X display to show the piano on: DISPLAY is not set (under Wayland the piano needs XWayland).</source>
        <translation>cannot open an X display to show the piano on: DISPLAY is not set (under Wayland the piano needs XWayland).</translation>
    </message>
    <message>
        <source>cannot open the display &quot;%1&quot; to show the piano on: no X server answers there, or it does not let this user in.</source>
        <translation>cannot open the display &quot;%1&quot; to show the piano on: no X server answers there, or it does not let this user in.</translation>
    </message>
    <message>
        <source>write the log&apos;s debug lines too, not only faults</source>
        <translation>write the log&apos;s debug lines too, not only faults</translation>
    </message>
    <message>
        <source>let the desktop lock and blank the screen</source>
        <translation>let the desktop lock and blank the screen</translation>
    </message>
    <message>
        <source>a child is playing the piano</source>
        <translation>a child is playing the piano</translation>
    </message>
    <message>
        <source>name the keys&apos; notes: letters, solfege or none</source>
        <translation>name the keys&apos; notes: letters, solfege or none</translation>
    </message>
    <message>
        <source>--key-names takes letters, solfege or none, not %1</source>
        <translation>--key-names takes letters, solfege or none, not %1</translation>
    </message>
    <message>
        <source>colour each key by its note, as children&apos;s lessons do</source>
        <translation>colour each key by its note, as children&apos;s lessons do</translation>
    </message>
    <message>
        <source>pictures on the instrument buttons, 1.png..6.png on songs</source>
        <translation>pictures on the instrument buttons, 1.png..6.png on songs</translation>
    </message>
    <message>
        <source>the loudest the piano plays, 1-100 (default 100)</source>
        <translation>the loudest the piano plays, 1-100 (default 100)</translation>
    </message>
    <message>
        <source>--midi-in takes all or none, not %1</source>
        <translation>--midi-in takes all or none, not %1</translation>
    </message>
    <message>
        <source>--midi-out needs a port&apos;s name</source>
        <translation>--midi-out needs a port&apos;s name</translation>
    </message>
    <message>
        <source>MIDI keyboards that play the keys: all (default) or none</source>
        <translation>MIDI keyboards that play the keys: all (default) or none</translation>
    </message>
    <message>
        <source>play on the MIDI port PORT, not the built-in synthesizer</source>
        <translation>play on the MIDI port PORT, not the built-in synthesizer</translation>
    </message>
    <message>
        <source>--volume takes a whole percent from 1 to 100, not %1</source>
        <translation>--volume takes a whole percent from 1 to 100, not %1</translation>
    </message>
    <message>
        <source>songs and lessons at PERCENT of their speed, 25-200</source>
        <translation>songs and lessons at PERCENT of their speed, 25-200</translation>
    </message>
    <message>
        <source>--tempo takes a whole percent from 25 to 200, not %1</source>
        <translation>--tempo takes a whole percent from 25 to 200, not %1</translation>
    </message>
    <message>
        <source>check the data files (or the songs named) and exit</source>
        <translation>check the data files (or the songs named) and exit</translation>
    </message>
    <message>
        <source>with --check: one JSON object a file</source>
        <translation>with --check: one JSON object a file</translation>
    </message>
    <message>
        <source>unexpected argument %1 (the piano takes options only, and song files after --check)</source>
        <translation>unexpected argument %1 (the piano takes options only, and song files after --check)</translation>
    </message>
    <message>
        <source>--json goes with --check</source>
        <translation>--json goes with --check</translation>
    </message>
    <message>
        <source> --check [--json] [--data DIR] [SONG.mid ...]
</source>
        <translation> --check [--json] [--data DIR] [SONG.mid ...]
</translation>
    </message>
    <message>
        <source>with --check: a file the piano would refuse</source>
        <translation>with --check: a file the piano would refuse</translation>
    </message>
    <message>
        <source>unexpected argument %1 (the piano takes options only)</source>
        <translation>unexpected argument %1 (the piano takes options only)</translation>
    </message>
</context>
<context>
    <name>FileError</name>
    <message>
        <source>Cannot open file %1</source>
        <translation>Cannot open file %1</translation>
    </message>
    <message>
        <source>The picture %1 is too large: %2 x %3 pixels</source>
        <translation>The picture %1 is too large: %2 x %3 pixels</translation>
    </message>
    <message>
        <source>The picture %1 cannot be read: %2</source>
        <translation>The picture %1 cannot be read: %2</translation>
    </message>
    <message>
        <source>The picture %1 is too large: %2 bytes</source>
        <translation>The picture %1 is too large: %2 bytes</translation>
    </message>
    <message>
        <source>&apos;%1&apos; is not a valid integer value</source>
        <translation>&apos;%1&apos; is not a valid integer value</translation>
    </message>
</context>
<context>
    <name>KeyNames</name>
    <message>
        <source>C</source>
        <translation>C</translation>
    </message>
    <message>
        <source>D</source>
        <translation>D</translation>
    </message>
    <message>
        <source>E</source>
        <translation>E</translation>
    </message>
    <message>
        <source>F</source>
        <translation>F</translation>
    </message>
    <message>
        <source>G</source>
        <translation>G</translation>
    </message>
    <message>
        <source>A</source>
        <translation>A</translation>
    </message>
    <message>
        <source>B</source>
        <translation>B</translation>
    </message>
    <message>
        <source>Do</source>
        <translation>Do</translation>
    </message>
    <message>
        <source>Re</source>
        <translation>Re</translation>
    </message>
    <message>
        <source>Mi</source>
        <translation>Mi</translation>
    </message>
    <message>
        <source>Fa</source>
        <translation>Fa</translation>
    </message>
    <message>
        <source>Sol</source>
        <translation>Sol</translation>
    </message>
    <message>
        <source>La</source>
        <translation>La</translation>
    </message>
    <message>
        <source>Si</source>
        <translation>Si</translation>
    </message>
</context>
<context>
    <name>Log</name>
    <message>
        <source>--zoom %1 does not fit the %2 x %3 screen: drawing at %4, as --zoom fit would</source>
        <translation>--zoom %1 does not fit the %2 x %3 screen: drawing at %4, as --zoom fit would</translation>
    </message>
    <message>
        <source>%1 started; data folder %2; sound: the session&apos;s sound server, or the sound card &quot;default&quot; without one</source>
        <translation>%1 started; data folder %2; sound: the session&apos;s sound server, or the sound card &quot;default&quot; without one</translation>
    </message>
    <message>
        <source>%1 started; data folder %2; sound: the sound server %3, or the sound card &quot;default&quot; without one</source>
        <translation>%1 started; data folder %2; sound: the sound server %3, or the sound card &quot;default&quot; without one</translation>
    </message>
    <message>
        <source>the synthesizer cannot start: %1</source>
        <translation>the synthesizer cannot start: %1</translation>
    </message>
    <message>
        <source>no sound server answers and the sound card cannot be opened: no sound until one of them can be used</source>
        <translation>no sound server answers and the sound card cannot be opened: no sound until one of them can be used</translation>
    </message>
    <message>
        <source>the sound card cannot be opened: no sound until it can be used</source>
        <translation>the sound card cannot be opened: no sound until it can be used</translation>
    </message>
    <message>
        <source>the sound plays on %1</source>
        <translation>the sound plays on %1</translation>
    </message>
    <message>
        <source>the sound server is lost; waiting for it to come back</source>
        <translation>the sound server is lost; waiting for it to come back</translation>
    </message>
    <message>
        <source>no sound server answers; the sound plays on the sound card directly while it sounds</source>
        <translation>no sound server answers; the sound plays on the sound card directly while it sounds</translation>
    </message>
    <message>
        <source>the sound card is let go</source>
        <translation>the sound card is let go</translation>
    </message>
    <message>
        <source>the sound output&apos;s buffer is raised to %1 ms: the sound server ran out of sound %2 times</source>
        <translation>the sound output&apos;s buffer is raised to %1 ms: the sound server ran out of sound %2 times</translation>
    </message>
    <message>
        <source>the sound output&apos;s buffer is back down to %1 ms</source>
        <translation>the sound output&apos;s buffer is back down to %1 ms</translation>
    </message>
    <message>
        <source>the song %1 cannot be played: there is no such file</source>
        <translation>the song %1 cannot be played: there is no such file</translation>
    </message>
    <message>
        <source>the song %1 cannot be played: it is not a file name in the data folder</source>
        <translation>the song %1 cannot be played: it is not a file name in the data folder</translation>
    </message>
    <message>
        <source>the song %1 cannot be played: it cannot be read (not a regular file, no permission, or a read error)</source>
        <translation>the song %1 cannot be played: it cannot be read (not a regular file, no permission, or a read error)</translation>
    </message>
    <message>
        <source>the song %1 cannot be played: it is larger than %2 KiB</source>
        <translation>the song %1 cannot be played: it is larger than %2 KiB</translation>
    </message>
    <message>
        <source>the song %1 cannot be played: it is not a standard MIDI file, or a damaged one (%2)</source>
        <translation>the song %1 cannot be played: it is not a standard MIDI file, or a damaged one (%2)</translation>
    </message>
    <message>
        <source>the song %1 cannot be played: the synthesizer could not make a player for it</source>
        <translation>the song %1 cannot be played: the synthesizer could not make a player for it</translation>
    </message>
    <message>
        <source>the song %1 cannot be played: the synthesizer has not started</source>
        <translation>the song %1 cannot be played: the synthesizer has not started</translation>
    </message>
    <message>
        <source>the sound server is back (%1); the sound plays there again</source>
        <translation>the sound server is back (%1); the sound plays there again</translation>
    </message>
    <message>
        <source>the sound server answered late (%1); the sound plays there now</source>
        <translation>the sound server answered late (%1); the sound plays there now</translation>
    </message>
    <message>
        <source>%1 is a %2 picture under another name; it was read as one</source>
        <translation>%1 is a %2 picture under another name; it was read as one</translation>
    </message>
    <message>
        <source>the desktop holds off its screen saver and lock for the piano (%1)</source>
        <translation>the desktop holds off its screen saver and lock for the piano (%1)</translation>
    </message>
    <message>
        <source>the sound is rendered at real-time priority %1</source>
        <translation>the sound is rendered at real-time priority %1</translation>
    </message>
    <message>
        <source>the sound is rendered at real-time priority %1, granted by RealtimeKit</source>
        <translation>the sound is rendered at real-time priority %1, granted by RealtimeKit</translation>
    </message>
    <message>
        <source>the sound is rendered at normal priority, so a busy machine may make it click (%1)</source>
        <translation>the sound is rendered at normal priority, so a busy machine may make it click (%1)</translation>
    </message>
    <message>
        <source>the instruments file %1 cannot be opened; the instrument buttons keep their defaults</source>
        <translation>the instruments file %1 cannot be opened; the instrument buttons keep their defaults</translation>
    </message>
    <message>
        <source>the instruments file %1 is refused from line %2 on: not a whole number; buttons %2 to 12 keep their defaults</source>
        <translation>the instruments file %1 is refused from line %2 on: not a whole number; buttons %2 to 12 keep their defaults</translation>
    </message>
    <message>
        <source>the help text %1 is missing or cannot be read</source>
        <translation>the help text %1 is missing or cannot be read</translation>
    </message>
    <message>
        <source>the background picture is refused, the window is drawn without it: %1</source>
        <translation>the background picture is refused, the window is drawn without it: %1</translation>
    </message>
    <message>
        <source>no desktop bars (panels, docks) are shown to hide; any shown later stay visible</source>
        <translation>no desktop bars (panels, docks) are shown to hide; any shown later stay visible</translation>
    </message>
    <message>
        <source>the song %1 leaves no MIDI channel free for its part on channel %2: that part shares the keys&apos; channel and may change their sound</source>
        <translation>the song %1 leaves no MIDI channel free for its part on channel %2: that part shares the keys&apos; channel and may change their sound</translation>
    </message>
    <message>
        <source>%1 more lines from the sound&apos;s thread were left out: too many came at once</source>
        <translation>%1 more lines from the sound&apos;s thread were left out: too many came at once</translation>
    </message>
    <message>
        <source>FluidSynth: %1</source>
        <translation>FluidSynth: %1</translation>
    </message>
    <message>
        <source>the MIDI output port %1 is there: the notes go to it</source>
        <translation>the MIDI output port %1 is there: the notes go to it</translation>
    </message>
    <message>
        <source>the MIDI output port %1 went away: the built-in synthesizer plays until it is back</source>
        <translation>the MIDI output port %1 went away: the built-in synthesizer plays until it is back</translation>
    </message>
    <message>
        <source>%1 MIDI messages from the keyboards were dropped: they came faster than they could be played</source>
        <translation>%1 MIDI messages from the keyboards were dropped: they came faster than they could be played</translation>
    </message>
    <message>
        <source>no MIDI system: neither the ALSA sequencer nor a JACK server is there, so no MIDI keyboard is heard</source>
        <translation>no MIDI system: neither the ALSA sequencer nor a JACK server is there, so no MIDI keyboard is heard</translation>
    </message>
    <message>
        <source>the MIDI output port %1 is not there: the built-in synthesizer plays until it appears</source>
        <translation>the MIDI output port %1 is not there: the built-in synthesizer plays until it appears</translation>
    </message>
    <message>
        <source>the JACK server ended: its MIDI keyboards are no longer heard</source>
        <translation>the JACK server ended: its MIDI keyboards are no longer heard</translation>
    </message>
    <message>
        <source>a JACK server runs now: its MIDI keyboards are heard</source>
        <translation>a JACK server runs now: its MIDI keyboards are heard</translation>
    </message>
    <message>
        <source>the picture of song button %1 is passed over, the button shows its usual one: %2</source>
        <translation>the picture of song button %1 is passed over, the button shows its usual one: %2</translation>
    </message>
    <message>
        <source>no picture for song buttons %1 (N.png, N.bmp or N.jpg in %2); they show the usual one</source>
        <translation>no picture for song buttons %1 (N.png, N.bmp or N.jpg in %2); they show the usual one</translation>
    </message>
    <message>
        <source>%1 lines of the log were left out: standard error did not take them in time</source>
        <translation>%1 lines of the log were left out: standard error did not take them in time</translation>
    </message>
    <message>
        <source>the session bus %1 does not answer (%2): the piano goes on without it, the screen saver held off through the X server alone</source>
        <translation>the session bus %1 does not answer (%2): the piano goes on without it, the screen saver held off through the X server alone</translation>
    </message>
    <message>
        <source>the song %1 has no tune to play along with (only chords, bass or drums, or no notes at all): it plays to listen</source>
        <translation>the song %1 has no tune to play along with (only chords, bass or drums, or no notes at all): it plays to listen</translation>
    </message>
    <message>
        <source>the song %1 selects %2 instruments, more instruments than the synthesizer can keep ready for it (%3): its program changes to the others keep the channel&apos;s instrument</source>
        <translation>the song %1 selects %2 instruments, more instruments than the synthesizer can keep ready for it (%3): its program changes to the others keep the channel&apos;s instrument</translation>
    </message>
</context>
<context>
    <name>MidiError</name>
    <message>
        <source>The operation completed successfully.</source>
        <translation>The operation completed successfully.</translation>
    </message>
    <message>
        <source>There is no MIDI output with that device number.</source>
        <translation>There is no MIDI output with that device number.</translation>
    </message>
    <message>
        <source>The MIDI output handle is not open.</source>
        <translation>The MIDI output handle is not open.</translation>
    </message>
    <message>
        <source>An invalid parameter was passed to the MIDI output.</source>
        <translation>An invalid parameter was passed to the MIDI output.</translation>
    </message>
    <message>
        <source>No sound: the General MIDI SoundFont %1 is missing or unreadable. Install it with: sudo apt install fluid-soundfont-gm</source>
        <translation>No sound: the General MIDI SoundFont %1 is missing or unreadable. Install it with: sudo apt install fluid-soundfont-gm</translation>
    </message>
    <message>
        <source>No sound: no audio output could be opened (no PulseAudio or PipeWire server, no ALSA sound card). Start the desktop&apos;s sound or plug in a sound card; the keys sound as soon as there is one.</source>
        <translation>No sound: no audio output could be opened (no PulseAudio or PipeWire server, no ALSA sound card). Start the desktop&apos;s sound or plug in a sound card; the keys sound as soon as there is one.</translation>
    </message>
    <message>
        <source>No sound: the built-in synthesizer could not be started (not enough memory?).</source>
        <translation>No sound: the built-in synthesizer could not be started (not enough memory?).</translation>
    </message>
</context>
</TS>
