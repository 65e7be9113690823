"""One scripted drill, shared by the end-to-end tests of the Linux and the Windows
program: on a dane.txt holding "kot" (no comma, so it is shown either way and is its
own answer), one refused target, a target of 2, one wrong answer and two right ones."""
import re

DANE = b"kot"
SCRIPT = b"0\r\n2\r\nx\r\nkot\r\nkot\r\n"

# Everything the program writes up to the time, in its plain form.
BEFORE_TIME = ("\nIle pytań z rzędu ma być poprawnie ?: "
               "\nMusisz wprowadzić liczbę naturalną dodatnią: "
               "\nkot: "
               "\nŹle! Prawidłowe odpowiedzi:\n - kot\n - kot\n"
               "\nkot: \nDobrze!\n"
               "\nkot: \nDobrze!\n"
               "\nOdpowiedziałeś poprawnie na 2 pytań z rzędu\n"
               "Prawidłowych odpowiedzi: 2\n"
               "Błędnych odpowiedzi: 1\n"
               "Czas: ")

# The time of a drill with one wrong answer: its pause is 2.8 to 3.2 s, and a machine
# under load may add some seconds (the words as Polish has them, up to 19 s).
ONE_PAUSE = r"(?:[34] sekundy|(?:[5-9]|1[0-9]) sekund)"
TIME = re.compile(ONE_PAUSE + r"\n\n")


def assert_whole_output(test, text):
    """`text` is everything the drill writes in its plain form, its time in words."""
    test.assertEqual(text[:len(BEFORE_TIME)], BEFORE_TIME)
    rest = text[len(BEFORE_TIME):]
    time = TIME.match(rest)
    test.assertTrue(time, rest)
    test.assertEqual(rest[time.end():], "Aby kontynuować, naciśnij dowolny klawisz . . .\n")
