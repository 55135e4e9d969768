"""Many pages at once, each playing a whole scripted run to its end on one
data folder: all finish, no game process or folder is left, every index
of the folder passes gwdb check, and the server says nothing but its
address and exits 0 on SIGTERM.

    load_test.py BUILD_DIR [CLIENTS]
"""

import asyncio
import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import wire_player  # noqa: E402


async def play_all(server, clients):
    players = [wire_player.Player(server.url, server.origin) for _ in range(clients)]
    # Every page waits on its first board until all are there, so that all
    # the games run at once.
    all_on_board = wire_player.Gathering(clients, lambda: check_all_running(server, clients))
    try:
        # Half of them ask for monochrome.
        results = await asyncio.gather(*(wire_player.play_gathered(p, all_on_board, i % 2 == 0) for i, p in enumerate(players)),
                                       return_exceptions=True)
    finally:
        await asyncio.gather(*(p.close() for p in players))
    failures = [(i, r) for i, r in enumerate(results) if isinstance(r, BaseException)]
    for i, r in failures[:3]:
        print("page %d: %s: %s" % (i, type(r).__name__, r), file=sys.stderr)
    wire_player.check(not failures, "%d of %d pages did not play to the end" % (len(failures), clients))
    return players


def catalogue_stamp(server):
    st = os.stat(os.path.join(server.data, "GW.DBF"))
    return st.st_ino, st.st_mtime_ns


def check_all_running(server, clients):
    wire_player.check(len(server.children()) == clients,
                "%d game processes for %d pages" % (len(server.children()), clients))
    wire_player.check(len(server.game_folders()) == clients,
                "%d game folders for %d pages" % (len(server.game_folders()), clients))


def check_results(server, clients):
    """Each run's first game (Ann misses block 1, Bob reveals the rest) is
    in the class results once: two players, sixteen blocks each, one game
    number for the two; the second game, left before a block, is not."""
    games = wire_player.read_dbf_field(os.path.join(server.data, "GWRESULT.DBF"), "GAME")
    players = wire_player.read_dbf_field(os.path.join(server.data, "GWRESULT.DBF"), "PLAYER")
    missed = wire_player.read_dbf_field(os.path.join(server.data, "GWRESULT.DBF"), "MISSED")
    wire_player.check(len(games) == 2 * clients, "%d result records for %d runs" % (len(games), clients))
    wire_player.check(sorted(set(games), key=int) == [str(n) for n in range(1, clients + 1)],
                      "the game numbers are not 1 to %d" % clients)
    wire_player.check(all(games.count(g) == 2 for g in set(games)), "a game without its two players")
    wire_player.check(sorted(players) == ["Ann"] * clients + ["Bob"] * clients, "the players' names")
    wire_player.check(sorted(missed) == ["0"] * clients + ["1"] * clients, "the missed blocks")
    blocks = wire_player.read_dbf_field(os.path.join(server.data, "GWBLOCKS.DBF"), "GAME")
    wire_player.check(len(blocks) == 32 * clients, "%d block records for %d runs" % (len(blocks), clients))
    wire_player.check(all(blocks.count(g) == 32 for g in set(games)), "a game without its 32 blocks")


def main():
    build = sys.argv[1]
    clients = int(sys.argv[2]) if len(sys.argv) > 2 else 16
    with wire_player.scratch_folder("gw-web-load-") as scratch:
        server = wire_player.Server(build, scratch, games=clients)
        try:
            before = catalogue_stamp(server)
            players = asyncio.run(play_all(server, clients))
            wire_player.check(all(p.ended for p in players), "a page without the end message")
            server.wait_no_games()
            indexes = server.check_indexes()
            check_results(server, clients)
            # The runs wrote the catalogue back as they ended.
            wire_player.check(catalogue_stamp(server) != before, "the catalogue was not written back")
            wire_player.check(server.stop() == 0, "the server's exit status")
            wire_player.check(not server.private_folders(), "the server's private folder is left")
            server.check_quiet()
        finally:
            server.kill()
    keys = sum(len(p.latencies) for p in players)
    print("%d pages played to the end (%d keys); %d indexes pass gwdb check" % (clients, keys, indexes))


if __name__ == "__main__":
    wire_player.run_main(main)
