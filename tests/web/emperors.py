"""The quiz of the browser tests and a whole two-player game on it, as keys
and the text each step waits for: the same script drives the page and the
terminal game."""

ITEMS = [
    ("Julius | Caesar", ["Crossed the Rubicon", "Dictator for life"]),
    ("Nero", ["Fiddled while Rome burned", "Last of his line", "Son of Agrippina"]),
    ("Hadrian", ["Built a wall", "Travelled the empire"]),
    ("Augustus", ["First emperor", "Adopted son of Caesar"]),
    ("Trajan", ["Greatest extent of the empire", "Built a column", "Born in Spain"]),
    ("Caligula", ["Named for little boots", "Made his horse a consul"]),
    ("Claudius", ["Conquered Britain", "Stammered"]),
    ("Marcus | Aurelius", ["Wrote Meditations", "Philosopher emperor"]),
    ("Vespasian", ["Began the Colosseum", "Taxed the urinals"]),
    ("Titus", ["Finished the Colosseum", "Emperor when Vesuvius erupted"]),
    ("Domitian", ["Brother of Titus", "Last of the Flavians"]),
    ("Tiberius", ["Lived on Capri", "Stepson of Augustus"]),
    ("Galba", ["First of four emperors in one year", "Reigned seven months"]),
    ("Otho", ["Second of the four emperors", "Husband of Poppaea"]),
    ("Vitellius", ["Third of the four emperors", "Famed for his appetite"]),
    ("Commodus", ["Fought as a gladiator", "Son of Marcus Aurelius"]),
    ("Septimius | Severus", ["Born in Africa", "Died at York"]),
    ("Caracalla", ["Built great baths", "Made all free men citizens"]),
    ("Diocletian", ["Split the empire in four", "Grew cabbages"]),
    ("Constantine", ["Founded a new capital", "Won at the Milvian Bridge"]),
]

FILE_NAME = "EMP"


def quiz_source():
    text = "title: Emperors\nfile: %s\n" % FILE_NAME
    for names, clues in ITEMS:
        text += "\nitem: %s\n%s\n" % (names, "\n".join(clues))
    return text


# (step, keys, what the screen then shows; "!text" when the text has gone).
# Ann is player 1, Bob player 2; help list, clues one at a time and the
# study sheet on. Block k holds record k. Ann wins 1, 2 (from the help
# list), 3 and 4 (the top row: the bonus) and misses 12; Bob misses 5
# (Esc) and 7 (two wrong answers), reveals 10, wins 6 and 8 and reveals
# the rest, which ends the game.
TWO_PLAYER_GAME = [
    ("title", "", "G R I D W I T"),
    ("menu", "<Enter>", "Select Quiz"),
    ("setup", "<Enter>", "Name Of Player 1"),
    ("setup help", "<F1>", "At least one player's name must be entered."),
    ("setup again", "<Enter>", "!Gridwit Help"),
    ("board", "ann<Enter>bob<Enter>YYY", "High Score"),
    # Ann: block 1 right on the first line.
    ("block 1 clues", "<Enter>", "100 Pts."),
    ("block 1 answer box", "<Enter>", "Answer:"),
    ("block 1 won", "julius caesar<Enter>", "Ann   100"),
    # Bob: block 5 wrong (no penalty below 10 points), then Esc: missed.
    ("block 5 clues", "<Down><Enter>", "Greatest extent of the empire"),
    ("block 5 answer box", "<Enter>", "Answer:"),
    ("block 5 wrong", "hadrian<Enter>", "95 Pts."),
    ("block 5 missed", "<Esc>", "!Pts."),
    # Ann: block 2, help in the clue window, a second line, the help list.
    ("block 2 clues", "<Up><Right><Enter>", "Fiddled while Rome burned"),
    ("clue help", "<F1>", "You may enter an answer by pressing ENTER"),
    ("clue help closed", "<Esc>", "!Gridwit Help"),
    ("block 2 second line", " ", "95 Pts."),
    ("block 2 answer box", "<Enter>", "Answer:"),
    ("help list", "<Enter>", " Help List "),
    ("block 2 won", "N<Enter>", "Ann   195"),
    # Bob: block 10 revealed, block 6 right.
    ("block 10 revealed", "<Down><Down>?", "Titus"),
    ("block 6 clues", "<Up><Enter>", "Named for little boots"),
    ("block 6 answer box", "<Enter>", "Answer:"),
    ("block 6 won", "caligula<Enter>", "Bob   100"),
    # Ann: block 3.
    ("block 3 clues", "<Up><Right><Enter>", "Built a wall"),
    ("block 3 answer box", "<Enter>", "Answer:"),
    ("block 3 won", "Hadrian<Enter>", "Ann   295"),
    # Bob: block 7 wrong twice (-10 each); the last line opens the box itself.
    ("block 7 clues", "<Down><Enter>", "Conquered Britain"),
    ("block 7 answer box", "<Enter>", "Answer:"),
    ("block 7 first wrong", "nero<Enter>", "Bob    90"),
    ("block 7 last line", "", "Answer:"),
    ("block 7 missed", "caesar<Enter>", "Bob    80"),
    # Ann: block 4 completes the top row.
    ("block 4 clues", "<Up><Right><Enter>", "First emperor"),
    ("block 4 answer box", "<Enter>", "Answer:"),
    ("bonus", "augustus<Enter>", "50 Point Bonus!"),
    ("bonus gone", "", "Ann   445"),
    # Bob: help on the board, block 8 right.
    ("board help", "<F1>", "If there are two players"),
    ("board help closed", "<Enter>", "!Gridwit Help"),
    ("block 8 clues", "<Down><Enter>", "Wrote Meditations"),
    ("block 8 answer box", "<Enter>", "Answer:"),
    ("block 8 won", "marcus aurelius<Enter>", "Bob   180"),
    # Ann: block 12, Esc: missed.
    ("block 12 clues", "<Down><Enter>", "Lived on Capri"),
    ("block 12 missed", "<Esc>", "!Pts."),
    # Bob reveals the nine open blocks; the last one ends the game.
    ("result", "?<Down>?<Left>?<Left>?<Left>?<Up>?<Right><Right>?<Up>?<Left><Left>?", "The Winner Is - Ann!"),
    ("next game", "<Enter>", "High Score  445"),
    ("sheet offered", "<Esc>", "Print Study Sheet?:"),
    ("menu again", "<Enter>", "Select Quiz"),
    ("quit", "<Esc>", None),
]

# Steps whose screen the page and the terminal must show alike, character
# for character.
SAME_SCREENS = {
    "menu", "setup", "setup help", "block 1 clues", "block 5 wrong", "clue help", "help list",
    "block 6 won", "block 7 missed", "board help", "block 8 won", "result", "next game", "sheet offered",
}

# The sheet both ways: Ann's (record 12), a form feed, Bob's (5 and 7).
MISSED = {1: [12], 2: [5, 7]}


def answer(record):
    """The answer of record `record` (from 1), as the game builds it."""
    return " ".join(ITEMS[record - 1][0].split(" | "))


def numbered_source(count, title="Numbers", file_name="NUM"):
    """Items "Name k" / "Item" with two clue lines each, k from 1."""
    text = "title: %s\nfile: %s\n" % (title, file_name)
    for k in range(1, count + 1):
        text += "\nitem: Name %d | Item\nClue of item %d\nMore on item %d\n" % (k, k, k)
    return text


# One player's ways through the game (keys, the text waited for), on a
# numbered quiz.
TO_BOARD = [("<Enter>", "Select Quiz"), ("<Enter>", "Name Of Player 1"), ("ann<Enter><Enter>YYN", "High Score")]
LEAVE_QUIZ = [("<Esc>", "Quiz Over!"), ("<Enter>", "Select Quiz")]
REPLAY = [("<Enter>", "Name Of Player 1"), ("<PgDn>", "High Score")]


def answer_right(record, score="Ann   100"):
    """The block under the cursor, holding numbered record `record`, right on its first line."""
    return [("<Enter>", "100 Pts."), ("<Enter>", "Answer:"), ("name %d item<Enter>" % record, score)]
