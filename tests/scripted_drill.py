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

# The pause after the wrong answer is 2.8 to 3.2 s; a slow machine may add a little.
TIME = re.compile(r"(3 sekundy|4 sekundy|5 sekund)\n\n")


def assert_whole_output(test, text):
    """`text` is everything the drill writes in its plain form, its time in words."""
    test.assertEqual(text[:len(BEFORE_TIME)], BEFORE_TIME)
    rest = text[len(BEFORE_TIME):]
    time = TIME.match(rest)
    test.assertTrue(time, rest)
    test.assertEqual(rest[time.end():], "Aby kontynuować, naciśnij dowolny klawisz . . .\n")
