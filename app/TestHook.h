#pragma once
// A command socket for end-to-end tests, so that a test can drive the running program as a user
// does (keys, typed text, clicks, pop-up choices, alert answers) and read what the user sees (the
// windows, the controls' and drawn texts, tables, the front alert, window captures), and let time
// pass on the app clock. It exists only for those tests: it opens when HVMB_TEST_SOCKET names a
// socket path in a folder that only the user can enter; otherwise nothing of it runs.
//
// It is built into every program, so that the end-to-end tests drive the very program a customer
// runs. Who can reach it: only processes of the same user, and only when whoever started the program
// set the variable. The folder must be the user's own, a real folder (no link) and closed to all
// others (mode 0700, or the program ends), and the socket itself is made for the user alone. Those
// processes already can read the user's files and keyring, drive the user's windows through the X
// server and run the program themselves, so the socket gives nobody a power over the account that
// they do not have without it. Without the variable no socket exists and the hook's code stays idle.
//
// The protocol is one command a line, its arguments separated by tabs, and one line of JSON in
// answer. Windows are named by title (or its beginning; "*" is the front one), controls by their
// title, a drawn text, a table's title or cell, or "#tag". "windows" and "alert" tell each window's
// id in the window system, which a test can hand to the X tools; "alert" also whether its buttons
// take input yet:
//   windows | texts W | alert | answer BUTTON | key NAME (as QKeySequence writes it) | type TEXT
//   click W NAME | doubleclick W NAME | clickat W X Y | choose W POPUP ITEM | menu W TITLE ITEM
//   grab W FILE.png | close W | advance SECONDS
// Input is answered first and carried out from the run loop afterwards, so that an input that opens
// a modal alert does not hold back the answer; the test waits on what it reads next.

#include "app/ruvMacAppDelegate.h"

// The delegate's settings for this run: the defaults, unless the environment asks for the command
// socket, which then opens and brings a clock that it can move forward. An unsafe socket folder
// ends the program.
ruvMacAppDelegate::Settings settingsWithTestHook();
