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
# under load may add many seconds. Any time under a minute, in the form Polish gives its
# number ("sekundy" after 2 to 4 and 22 to 24, 32 to 34, 42 to 44; "sekund" otherwise).
ONE_PAUSE = (r"(?:(?:[34]|[234][2-4]) sekundy"
             r"|(?:[5-9]|1[0-9]|[234][015-9]|5[0-9]) sekund)")
TIME = re.compile(ONE_PAUSE + r"\n\n")


def assert_whole_output(test, text):
    """`text` is everything the drill writes in its plain form, its time in words."""
    test.assertEqual(text[:len(BEFORE_TIME)], BEFORE_TIME)
    rest = text[len(BEFORE_TIME):]
    time = TIME.match(rest)
    test.assertTrue(time, rest)
    test.assertEqual(rest[time.end():], "Aby kontynuować, naciśnij dowolny klawisz . . .\n")
