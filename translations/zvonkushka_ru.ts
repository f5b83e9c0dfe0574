<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ru_RU">
<context>
    <name>Check</name>
    <message>
        <source>there is no such file</source>
        <translation>такого файла нет</translation>
    </message>
    <message>
        <source>it cannot be opened: not a regular file, no permission, or a read error; the piano shows an error at start and the instrument buttons keep their defaults</source>
        <translation>его не удаётся открыть: не обычный файл, нет прав или ошибка чтения; пианино при запуске покажет ошибку, а у кнопок инструментов останутся инструменты по умолчанию</translation>
    </message>
    <message>
        <source>line %1 is not a whole number (%2): the piano shows an error at start, and instrument buttons %1 to 12 keep their defaults</source>
        <translation>строка %1 — не целое число (%2): пианино при запуске покажет ошибку, а у кнопок инструментов с %1 по 12 останутся инструменты по умолчанию</translation>
    </message>
    <message>
        <source>%1 instruments, General MIDI programs %2</source>
        <translation>инструментов: %1, программы General MIDI %2</translation>
    </message>
    <message>
        <source>only %1 lines: instrument buttons %2 to 12 play program 0</source>
        <translation>строк всего %1: кнопки инструментов с %2 по 12 играют программой 0</translation>
    </message>
    <message>
        <source>it cannot be read: not a regular file, no permission, or a read error; the help panel says it is not found</source>
        <translation>его не удаётся прочитать: не обычный файл, нет прав или ошибка чтения; панель помощи скажет, что файл не найден</translation>
    </message>
    <message>
        <source>%1 lines of help</source>
        <translation>строк помощи: %1</translation>
    </message>
    <message>
        <source>shown cut short: the file is larger than 4 MiB</source>
        <translation>будет показан не весь: файл больше 4 МиБ</translation>
    </message>
    <message>
        <source>shown cut short: it has more than 10000 lines</source>
        <translation>будет показан не весь: в нём больше 10000 строк</translation>
    </message>
    <message>
        <source>it cannot be read</source>
        <translation>её не удаётся прочитать</translation>
    </message>
    <message>
        <source>a picture of %1 x %2 pixels</source>
        <translation>картинка %1 x %2 точек</translation>
    </message>
    <message>
        <source>it is larger than %1 KiB</source>
        <translation>он больше %1 КиБ</translation>
    </message>
    <message>
        <source>it is not a standard MIDI file, or a damaged one (%1)</source>
        <translation>это не стандартный MIDI-файл или он повреждён (%1)</translation>
    </message>
    <message>
        <source>it cannot be read: not a regular file, no permission, or a read error</source>
        <translation>его не удаётся прочитать: не обычный файл, нет прав или ошибка чтения</translation>
    </message>
    <message>
        <source>%1 s long</source>
        <translation>длина %1 с</translation>
    </message>
    <message>
        <source>instruments %1 and drums</source>
        <translation>инструменты %1 и ударные</translation>
    </message>
    <message>
        <source>instruments %1</source>
        <translation>инструменты %1</translation>
    </message>
    <message>
        <source>drums only</source>
        <translation>только ударные</translation>
    </message>
    <message>
        <source>no tune: plays to listen in the lessons</source>
        <translation>мелодии нет: песенка просто звучит и в уроках</translation>
    </message>
    <message>
        <source>the lessons&apos; tune: track %1 &quot;%2&quot;, channel %3, instrument %4, steps: %5, keys in one step: at most %6, %7 to %8, the first at %9 s</source>
        <translation>мелодия уроков: дорожка %1 «%2», канал %3, инструмент %4, шагов %5 (клавиш в шаге не больше %6), от %7 до %8, первый шаг на %9 с</translation>
    </message>
    <message>
        <source>the tune begins after %1 s: the lesson waits that long for its first key</source>
        <translation>мелодия начинается после %1 с: столько урок ждёт первой клавиши</translation>
    </message>
    <message>
        <source>absent</source>
        <translation>нет файла</translation>
    </message>
    <message>
        <source>refused: %1</source>
        <translation>не принят: %1</translation>
    </message>
    <message>
        <source>read</source>
        <translation>прочитан</translation>
    </message>
</context>
<context>
    <name>CommandLine</name>
    <message>
        <source>read the data files from DIR, not the working directory</source>
        <translation>читать файлы данных из папки DIR, а не из рабочей</translation>
    </message>
    <message>
        <source>--data needs a folder name</source>
        <translation>--data: нужно имя папки</translation>
    </message>
    <message>
        <source>do not light the keys with the notes of a playing song</source>
        <translation>не подсвечивать клавиши нотами играющей песни</translation>
    </message>
    <message>
        <source>draw the window F times as large (1-4 by 0.25, or fit)</source>
        <translation>увеличить окно в F раз (1-4 с шагом 0.25, или fit)</translation>
    </message>
    <message>
        <source>--zoom takes fit or a factor from 1 to 4 in steps of 0.25 (1, 1.25, 1.5 ... 4), not %1</source>
        <translation>--zoom принимает fit или множитель от 1 до 4 с шагом 0.25 (1, 1.25, 1.5 ... 4), а не %1</translation>
    </message>
    <message>
        <source>show this help and exit</source>
        <translation>показать эту справку и выйти</translation>
    </message>
    <message>
        <source>show the program&apos;s name and version and exit</source>
        <translation>показать название и версию программы и выйти</translation>
    </message>
    <message>
        <source>option --%1 takes no value</source>
        <translation>параметр --%1 не принимает значения</translation>
    </message>
    <message>
        <source>option --%1 needs a value: --%1 %2</source>
        <translation>параметру --%1 нужно значение: --%1 %2</translation>
    </message>
    <message>
        <source>unknown option %1; see --help</source>
        <translation>неизвестный параметр %1; см. --help</translation>
    </message>
    <message>
        <source>Qt&apos;s option -%1 takes its value as the next argument</source>
        <translation>параметр Qt -%1 принимает значение следующим аргументом</translation>
    </message>
    <message>
        <source>Qt&apos;s option %1 needs a value</source>
        <translation>параметру Qt %1 нужно значение</translation>
    </message>
    <message>
        <source>the piano was closed, or the help or version was shown</source>
        <translation>пианино закрыто, или показаны справка или версия</translation>
    </message>
    <message>
        <source>there is no graphical display to show the piano on</source>
        <translation>нет графического дисплея, чтобы показать пианино</translation>
    </message>
    <message>
        <source>a wrong command line, or a data folder that cannot be used</source>
        <translation>неверная командная строка или непригодная папка данных</translation>
    </message>
    <message>
        <source>cannot use the data folder %1: %2</source>
        <translation>нельзя использовать папку данных %1: %2</translation>
    </message>
    <message>
        <source>there is no graphical display to show the piano on (DISPLAY is not set).
Start it from a desktop session, or under Xvfb.</source>
        <translation>нет графического дисплея, чтобы показать пианино (DISPLAY не задан).
Запустите его из сеанса рабочего стола или под Xvfb.</translation>
    </message>
    <message>
        <source>A full-screen on-screen piano for children, played with the mouse alone.
The &quot;X&quot; button at the top right closes it.

</source>
        <translation>Экранное пианино для детей во весь экран, играют на нём одной мышью.
Кнопка «Х» справа вверху закрывает его.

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
        <translation>Файлы данных читаются из рабочей папки или, с --data, из папки DIR:
  instr.ini     инструменты: двенадцать номеров программ General MIDI 0-127,
                по одному в строке, для кнопок инструментов 1-12 (при запуске)
  fon.bmp       необязательная фоновая картинка, мозаикой по окну
                (при запуске)
  help.tx       текст помощи, Windows-1251 или UTF-8 (читается при каждой
                активации окна, его можно править, пока пианино работает)
  1.mid..6.mid  песни шести кнопок песен, стандартные MIDI-файлы
                (каждая читается при нажатии её кнопки)

</translation>
    </message>
    <message>
        <source>Options:
</source>
        <translation>Параметры:
</translation>
    </message>
    <message>
        <source>
Qt&apos;s own options are passed on to Qt, e.g. -platform NAME, -display DISPLAY,
-style STYLE, -reverse.

</source>
        <translation>
Собственные параметры Qt передаются Qt, например -platform NAME,
-display DISPLAY, -style STYLE, -reverse.

</translation>
    </message>
    <message>
        <source>Exit status:
</source>
        <translation>Код завершения:
</translation>
    </message>
    <message>
        <source>how song buttons play: listen (default), follow or magic</source>
        <translation>как играют кнопки песен: listen (обычно), follow или magic</translation>
    </message>
    <message>
        <source>--songs takes listen, follow or magic, not %1</source>
        <translation>--songs принимает listen, follow или magic, а не %1</translation>
    </message>
    <message>
        <source>[Qt options]</source>
        <translation>[параметры Qt]</translation>
    </message>
    <message>
        <source>Usage:</source>
        <translation>Запуск:</translation>
    </message>
    <message>
        <source>cannot open an X display to show the piano on: DISPLAY is not set (under Wayland the piano needs XWayland).</source>
        <translation>не удаётся открыть X-дисплей, чтобы показать пианино: DISPLAY не задан (под Wayland пианино нужен XWayland).</translation>
    </message>
    <message>
        <source>cannot open the display &quot;%1&quot; to show the piano on: no X server answers there, or it does not let this user in.</source>
        <translation>не удаётся открыть дисплей &quot;%1&quot;, чтобы показать пианино: X-сервер там не отвечает или не пускает этого пользователя.</translation>
    </message>
    <message>
        <source>write the log&apos;s debug lines too, not only faults</source>
        <translation>писать в журнал и отладочные строки, а не только сбои</translation>
    </message>
    <message>
        <source>let the desktop lock and blank the screen</source>
        <translation>разрешить рабочему столу блокировать и гасить экран</translation>
    </message>
    <message>
        <source>a child is playing the piano</source>
        <translation>ребёнок играет на пианино</translation>
    </message>
    <message>
        <source>name the keys&apos; notes: letters, solfege or none</source>
        <translation>подписи нот на клавишах: letters, solfege или none</translation>
    </message>
    <message>
        <source>--key-names takes letters, solfege or none, not %1</source>
        <translation>--key-names принимает letters, solfege или none, а не %1</translation>
    </message>
    <message>
        <source>colour each key by its note, as children&apos;s lessons do</source>
        <translation>раскрасить клавиши по нотам, как на детских уроках</translation>
    </message>
    <message>
        <source>pictures on the instrument buttons, 1.png..6.png on songs</source>
        <translation>картинки на кнопках инструментов, 1.png..6.png на песнях</translation>
    </message>
    <message>
        <source>the loudest the piano plays, 1-100 (default 100)</source>
        <translation>громкость в процентах, 1-100 (по умолчанию 100)</translation>
    </message>
    <message>
        <source>--midi-in takes all or none, not %1</source>
        <translation>--midi-in принимает all или none, а не %1</translation>
    </message>
    <message>
        <source>--midi-out needs a port&apos;s name</source>
        <translation>--midi-out: нужно имя порта</translation>
    </message>
    <message>
        <source>MIDI keyboards that play the keys: all (default) or none</source>
        <translation>MIDI-клавиатуры для клавиш: all (все, обычно) или none</translation>
    </message>
    <message>
        <source>play on the MIDI port PORT, not the built-in synthesizer</source>
        <translation>играть на MIDI-порт PORT, а не на встроенном синтезаторе</translation>
    </message>
    <message>
        <source>--volume takes a whole percent from 1 to 100, not %1</source>
        <translation>--volume принимает целое число процентов от 1 до 100, а не %1</translation>
    </message>
    <message>
        <source>songs and lessons at PERCENT of their speed, 25-200</source>
        <translation>песни и уроки со скоростью PERCENT %, 25-200</translation>
    </message>
    <message>
        <source>--tempo takes a whole percent from 25 to 200, not %1</source>
        <translation>--tempo принимает целое число процентов от 25 до 200, а не %1</translation>
    </message>
    <message>
        <source>check the data files (or the songs named) and exit</source>
        <translation>проверить файлы данных (или названные песни) и выйти</translation>
    </message>
    <message>
        <source>with --check: one JSON object a file</source>
        <translation>с --check: объект JSON на каждый файл</translation>
    </message>
    <message>
        <source>unexpected argument %1 (the piano takes options only, and song files after --check)</source>
        <translation>лишний аргумент %1 (пианино принимает только параметры, а с --check ещё и файлы песен)</translation>
    </message>
    <message>
        <source>--json goes with --check</source>
        <translation>--json используется вместе с --check</translation>
    </message>
    <message>
        <source> --check [--json] [--data DIR] [SONG.mid ...]
</source>
        <translation> --check [--json] [--data DIR] [ПЕСНЯ.mid ...]
</translation>
    </message>
    <message>
        <source>with --check: a file the piano would refuse</source>
        <translation>с --check: файл, который пианино не примет</translation>
    </message>
    <message>
        <source>unexpected argument %1 (the piano takes options only)</source>
        <translation>лишний аргумент %1 (пианино принимает только параметры)</translation>
    </message>
</context>
<context>
    <name>FileError</name>
    <message>
        <source>Cannot open file %1</source>
        <translation>Не удаётся открыть файл %1</translation>
    </message>
    <message>
        <source>The picture %1 is too large: %2 x %3 pixels</source>
        <translation>Картинка %1 слишком велика: %2 x %3 точек</translation>
    </message>
    <message>
        <source>The picture %1 cannot be read: %2</source>
        <translation>Картинку %1 не удаётся прочитать: %2</translation>
    </message>
    <message>
        <source>The picture %1 is too large: %2 bytes</source>
        <translation>Картинка %1 слишком велика: %2 байт</translation>
    </message>
    <message>
        <source>&apos;%1&apos; is not a valid integer value</source>
        <translation>«%1» не является целым числом</translation>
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
        <translation>H</translation>
    </message>
    <message>
        <source>Do</source>
        <translation>До</translation>
    </message>
    <message>
        <source>Re</source>
        <translation>Ре</translation>
    </message>
    <message>
        <source>Mi</source>
        <translation>Ми</translation>
    </message>
    <message>
        <source>Fa</source>
        <translation>Фа</translation>
    </message>
    <message>
        <source>Sol</source>
        <translation>Соль</translation>
    </message>
    <message>
        <source>La</source>
        <translation>Ля</translation>
    </message>
    <message>
        <source>Si</source>
        <translation>Си</translation>
    </message>
</context>
<context>
    <name>Log</name>
    <message>
        <source>--zoom %1 does not fit the %2 x %3 screen: drawing at %4, as --zoom fit would</source>
        <translation>--zoom %1 не помещается на экран %2 x %3: масштаб %4, как при --zoom fit</translation>
    </message>
    <message>
        <source>%1 started; data folder %2; sound: the session&apos;s sound server, or the sound card &quot;default&quot; without one</source>
        <translation>%1 запущена; папка данных %2; звук: звуковой сервер сеанса, а без него звуковая карта «default»</translation>
    </message>
    <message>
        <source>%1 started; data folder %2; sound: the sound server %3, or the sound card &quot;default&quot; without one</source>
        <translation>%1 запущена; папка данных %2; звук: звуковой сервер %3, а без него звуковая карта «default»</translation>
    </message>
    <message>
        <source>the synthesizer cannot start: %1</source>
        <translation>синтезатор не запускается: %1</translation>
    </message>
    <message>
        <source>no sound server answers and the sound card cannot be opened: no sound until one of them can be used</source>
        <translation>звуковой сервер не отвечает, а звуковую карту открыть нельзя: звука не будет, пока не станет доступно одно из них</translation>
    </message>
    <message>
        <source>the sound card cannot be opened: no sound until it can be used</source>
        <translation>звуковую карту открыть нельзя: звука не будет, пока она не станет доступна</translation>
    </message>
    <message>
        <source>the sound plays on %1</source>
        <translation>звук идёт на %1</translation>
    </message>
    <message>
        <source>the sound server is lost; waiting for it to come back</source>
        <translation>звуковой сервер потерян; ждём, когда он вернётся</translation>
    </message>
    <message>
        <source>no sound server answers; the sound plays on the sound card directly while it sounds</source>
        <translation>звуковой сервер не отвечает; пока что-то звучит, звук идёт прямо на звуковую карту</translation>
    </message>
    <message>
        <source>the sound card is let go</source>
        <translation>звуковая карта освобождена</translation>
    </message>
    <message>
        <source>the sound output&apos;s buffer is raised to %1 ms: the sound server ran out of sound %2 times</source>
        <translation>буфер звукового вывода увеличен до %1 мс: звуковому серверу %2 раз не хватило звука</translation>
    </message>
    <message>
        <source>the sound output&apos;s buffer is back down to %1 ms</source>
        <translation>буфер звукового вывода снова уменьшен до %1 мс</translation>
    </message>
    <message>
        <source>the song %1 cannot be played: there is no such file</source>
        <translation>песню %1 сыграть нельзя: такого файла нет</translation>
    </message>
    <message>
        <source>the song %1 cannot be played: it is not a file name in the data folder</source>
        <translation>песню %1 сыграть нельзя: это не имя файла в папке данных</translation>
    </message>
    <message>
        <source>the song %1 cannot be played: it cannot be read (not a regular file, no permission, or a read error)</source>
        <translation>песню %1 сыграть нельзя: её не удаётся прочитать (не обычный файл, нет прав или ошибка чтения)</translation>
    </message>
    <message>
        <source>the song %1 cannot be played: it is larger than %2 KiB</source>
        <translation>песню %1 сыграть нельзя: она больше %2 КиБ</translation>
    </message>
    <message>
        <source>the song %1 cannot be played: it is not a standard MIDI file, or a damaged one (%2)</source>
        <translation>песню %1 сыграть нельзя: это не стандартный MIDI-файл или он повреждён (%2)</translation>
    </message>
    <message>
        <source>the song %1 cannot be played: the synthesizer could not make a player for it</source>
        <translation>песню %1 сыграть нельзя: синтезатор не смог создать для неё проигрыватель</translation>
    </message>
    <message>
        <source>the song %1 cannot be played: the synthesizer has not started</source>
        <translation>песню %1 сыграть нельзя: синтезатор не запущен</translation>
    </message>
    <message>
        <source>the sound server is back (%1); the sound plays there again</source>
        <translation>звуковой сервер вернулся (%1); звук снова идёт на него</translation>
    </message>
    <message>
        <source>the sound server answered late (%1); the sound plays there now</source>
        <translation>звуковой сервер ответил с опозданием (%1); теперь звук идёт на него</translation>
    </message>
    <message>
        <source>%1 is a %2 picture under another name; it was read as one</source>
        <translation>%1 — картинка %2 под чужим именем; она прочитана как %2</translation>
    </message>
    <message>
        <source>the desktop holds off its screen saver and lock for the piano (%1)</source>
        <translation>рабочий стол не включает хранитель и блокировку экрана, пока работает пианино (%1)</translation>
    </message>
    <message>
        <source>the sound is rendered at real-time priority %1</source>
        <translation>звук готовится с приоритетом реального времени %1</translation>
    </message>
    <message>
        <source>the sound is rendered at real-time priority %1, granted by RealtimeKit</source>
        <translation>звук готовится с приоритетом реального времени %1, выданным RealtimeKit</translation>
    </message>
    <message>
        <source>the sound is rendered at normal priority, so a busy machine may make it click (%1)</source>
        <translation>звук готовится с обычным приоритетом, и на загруженной машине он может щёлкать (%1)</translation>
    </message>
    <message>
        <source>the instruments file %1 cannot be opened; the instrument buttons keep their defaults</source>
        <translation>файл инструментов %1 не удаётся открыть; у кнопок инструментов остаются инструменты по умолчанию</translation>
    </message>
    <message>
        <source>the instruments file %1 is refused from line %2 on: not a whole number; buttons %2 to 12 keep their defaults</source>
        <translation>файл инструментов %1 не принят начиная со строки %2: это не целое число; у кнопок с %2 по 12 остаются инструменты по умолчанию</translation>
    </message>
    <message>
        <source>the help text %1 is missing or cannot be read</source>
        <translation>текста помощи %1 нет, или его не удаётся прочитать</translation>
    </message>
    <message>
        <source>the background picture is refused, the window is drawn without it: %1</source>
        <translation>фоновая картинка не принята, окно рисуется без неё: %1</translation>
    </message>
    <message>
        <source>no desktop bars (panels, docks) are shown to hide; any shown later stay visible</source>
        <translation>панелей рабочего стола (панелей, доков), которые нужно скрыть, не видно; показанные позже останутся видны</translation>
    </message>
    <message>
        <source>the song %1 leaves no MIDI channel free for its part on channel %2: that part shares the keys&apos; channel and may change their sound</source>
        <translation>в песне %1 нет свободного MIDI-канала для её партии на канале %2: эта партия звучит на канале клавиш и может изменить их звук</translation>
    </message>
    <message>
        <source>%1 more lines from the sound&apos;s thread were left out: too many came at once</source>
        <translation>строки из потока звука пропущены (%1): слишком много пришло сразу</translation>
    </message>
    <message>
        <source>FluidSynth: %1</source>
        <translation>FluidSynth сообщает: %1</translation>
    </message>
    <message>
        <source>the MIDI output port %1 is there: the notes go to it</source>
        <translation>MIDI-выход %1 на месте: ноты идут в него</translation>
    </message>
    <message>
        <source>the MIDI output port %1 went away: the built-in synthesizer plays until it is back</source>
        <translation>MIDI-выход %1 пропал: пока он не вернётся, играет встроенный синтезатор</translation>
    </message>
    <message>
        <source>%1 MIDI messages from the keyboards were dropped: they came faster than they could be played</source>
        <translation>отброшено MIDI-сообщений от клавиатур: %1 — они приходили быстрее, чем их можно было сыграть</translation>
    </message>
    <message>
        <source>no MIDI system: neither the ALSA sequencer nor a JACK server is there, so no MIDI keyboard is heard</source>
        <translation>MIDI недоступен: нет ни секвенсора ALSA, ни сервера JACK, поэтому MIDI-клавиатуры не слышны</translation>
    </message>
    <message>
        <source>the MIDI output port %1 is not there: the built-in synthesizer plays until it appears</source>
        <translation>MIDI-выхода %1 нет: пока он не появится, играет встроенный синтезатор</translation>
    </message>
    <message>
        <source>the JACK server ended: its MIDI keyboards are no longer heard</source>
        <translation>сервер JACK завершился: его MIDI-клавиатуры больше не слышны</translation>
    </message>
    <message>
        <source>a JACK server runs now: its MIDI keyboards are heard</source>
        <translation>сервер JACK запущен: его MIDI-клавиатуры слышны</translation>
    </message>
    <message>
        <source>the picture of song button %1 is passed over, the button shows its usual one: %2</source>
        <translation>картинка кнопки песни %1 пропущена, на кнопке обычная картинка: %2</translation>
    </message>
    <message>
        <source>no picture for song buttons %1 (N.png, N.bmp or N.jpg in %2); they show the usual one</source>
        <translation>нет картинок для кнопок песен %1 (N.png, N.bmp или N.jpg в %2); на них обычная картинка</translation>
    </message>
    <message>
        <source>%1 lines of the log were left out: standard error did not take them in time</source>
        <translation>пропущено строк журнала: %1 (стандартный поток ошибок не принял их вовремя)</translation>
    </message>
    <message>
        <source>the session bus %1 does not answer (%2): the piano goes on without it, the screen saver held off through the X server alone</source>
        <translation>сеансовая шина %1 не отвечает (%2): пианино работает без неё, хранитель экрана сдерживается только через X-сервер</translation>
    </message>
    <message>
        <source>the song %1 has no tune to play along with (only chords, bass or drums, or no notes at all): it plays to listen</source>
        <translation>в песне %1 нет мелодии, под которую играть (только аккорды, бас или ударные, или нет нот вовсе): она просто звучит</translation>
    </message>
    <message>
        <source>the song %1 selects %2 instruments, more instruments than the synthesizer can keep ready for it (%3): its program changes to the others keep the channel&apos;s instrument</source>
        <translation>песня %1 выбирает %2 инструментов, больше, чем синтезатор может держать для неё наготове (%3): её смены программы на остальные оставляют каналу прежний инструмент</translation>
    </message>
</context>
<context>
    <name>MidiError</name>
    <message>
        <source>The operation completed successfully.</source>
        <translation>Операция успешно завершена.</translation>
    </message>
    <message>
        <source>There is no MIDI output with that device number.</source>
        <translation>Нет MIDI-выхода с таким номером устройства.</translation>
    </message>
    <message>
        <source>The MIDI output handle is not open.</source>
        <translation>MIDI-выход не открыт.</translation>
    </message>
    <message>
        <source>An invalid parameter was passed to the MIDI output.</source>
        <translation>MIDI-выходу передан неверный параметр.</translation>
    </message>
    <message>
        <source>No sound: the General MIDI SoundFont %1 is missing or unreadable. Install it with: sudo apt install fluid-soundfont-gm</source>
        <translation>Нет звука: набор звуков General MIDI %1 отсутствует или не читается. Установите его командой: sudo apt install fluid-soundfont-gm</translation>
    </message>
    <message>
        <source>No sound: no audio output could be opened (no PulseAudio or PipeWire server, no ALSA sound card). Start the desktop&apos;s sound or plug in a sound card; the keys sound as soon as there is one.</source>
        <translation>Нет звука: не удалось открыть звуковой выход (нет сервера PulseAudio или PipeWire, нет звуковой карты ALSA). Включите звук рабочего стола или подключите звуковую карту; клавиши зазвучат, как только он появится.</translation>
    </message>
    <message>
        <source>No sound: the built-in synthesizer could not be started (not enough memory?).</source>
        <translation>Нет звука: не удалось запустить встроенный синтезатор (не хватает памяти?).</translation>
    </message>
</context>
</TS>
