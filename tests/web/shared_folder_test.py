"""Many games on one data folder, from outside: no game undoes another's
progress.

- A page left on the title screen while another page plays a quiz, then
  closed: the quiz keeps the place that the other page's deals left it at,
  and the catalogue is not written at all.
- A stop of the server with games on their boards on every quiz (two on
  each): every quiz keeps the place of its two deals.

    shared_folder_test.py BUILD_DIR
"""

import asyncio
import os
import signal
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import wire_player as wp  # noqa: E402
from wire_player import check  # noqa: E402


def catalogue_bytes(server):
    with open(os.path.join(server.data, "GW.DBF"), "rb") as f:
        return f.read()


def expected_place(server, quiz, deals):
    return wp.expected_next_item(wp.live_order(os.path.join(server.data, quiz + "1.DBF")), deals)


def idle_tab_case(build, scratch):
    server = wp.Server(build, scratch)
    try:
        quiz, record = server.quizzes_in_menu_order()[0]

        async def run():
            idle = wp.Player(server.url, server.origin)
            await idle.connect()
            await idle.wait_for(lambda s: "G R I D W I T" in s.row(1), "the title screen")
            # Another page plays two games of the first quiz to its end.
            await wp.play_run(wp.Player(server.url, server.origin))
            wp.wait_until(lambda: len(server.children()) == 1, wp.STEP_SECONDS, "the player's game to end")
            place = server.place_of(record)
            check(place == expected_place(server, quiz, 2), "NEXT_ITEM %d after two deals" % place)
            before = catalogue_bytes(server)
            # The page that only looked is closed; its game ends.
            await idle.close()
            server.wait_no_games()
            check(server.place_of(record) == place,
                  "the page that only looked put %s back from %d to %d" % (quiz, place, server.place_of(record)))
            check(catalogue_bytes(server) == before, "the page that only looked wrote the catalogue")

        asyncio.run(run())
        server.check_indexes()
        check(server.stop() == 0, "the server's exit status")
    finally:
        server.kill()


async def to_board_on(p, k):
    """The title, the menu with the bar moved down to quiz k (from 0), its
    introduction, two players, the board."""
    await p.connect()
    await p.wait_for(lambda s: "G R I D W I T" in s.row(1), "the title screen")
    await p.press(wp.SPACE, wp.menu_settled, "the quiz menu", timed=False)
    bar_attr = p.screen.attr(7, 25)
    for i in range(1, k + 1):
        await p.press(wp.DOWN, lambda s, i=i: s.attr(7 + i, 25) == bar_attr and s.attr(6 + i, 25) != bar_attr,
                      "the bar on quiz %d" % (i + 1))
    await p.press(wp.ENTER, lambda s: s.has("Press Any Key To Continue..."), "the introduction")
    await p.press(wp.SPACE, lambda s: s.has("Name Of Player 1") and s.cursor[:2] == (6, 42), "the set-up screen")
    await wp.type_text(p, "Ann", 6, 42)
    await p.press(wp.ENTER, wp.cursor_at(8, 42), "the second name field")
    await wp.type_text(p, "Bob", 8, 42)
    await p.press(wp.ENTER, wp.cursor_at(10, 39), "the help list field")
    await p.press(wp.ENTER, wp.cursor_at(12, 53), "the clues field")
    await p.press(ord("n"), lambda s: wp.cursor_at(14, 44)(s) and s.row(12)[53] == "N", "all clue lines at once")
    await p.press(wp.ENTER, lambda s: wp.board_edge(s) and "High Score" in s.row(23) and wp.turn_of(1)(s),
                  "the board")


def stop_with_games_on_every_quiz_case(build, scratch):
    server = wp.Server(build, scratch, games=16)
    try:
        quizzes = server.quizzes_in_menu_order()
        pages = 2 * len(quizzes)

        async def run():
            players = [wp.Player(server.url, server.origin) for _ in range(pages)]
            try:
                await asyncio.gather(*(to_board_on(p, i % len(quizzes)) for i, p in enumerate(players)))
                check(len(server.children()) == pages, "%d games for %d pages" % (len(server.children()), pages))
                server.proc.send_signal(signal.SIGTERM)
                await asyncio.gather(*(p.wait_end(code=1001, reason="The server is stopping.") for p in players))
            finally:
                await asyncio.gather(*(p.close() for p in players))

        asyncio.run(run())
        check(server.proc.wait(timeout=wp.STEP_SECONDS) == 0, "the server's exit status")
        lost = []
        for quiz, record in quizzes:
            want, got = expected_place(server, quiz, 2), server.place_of(record)
            if got != want:
                lost.append("%s at %d, its two deals left it at %d" % (quiz, got, want))
        check(not lost, "places lost: " + "; ".join(lost))
        server.check_indexes()
        server.check_quiet()
    finally:
        server.kill()


def main():
    build = sys.argv[1]
    with wp.scratch_folder("gw-web-shared-") as scratch:
        for name, c in (("idle_tab", idle_tab_case), ("stop_with_games_on_every_quiz",
                                                      stop_with_games_on_every_quiz_case)):
            os.mkdir(os.path.join(scratch, name))
            c(build, os.path.join(scratch, name))
            print("ok %s" % name, flush=True)


if __name__ == "__main__":
    wp.run_main(main)
