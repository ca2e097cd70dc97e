"""lang.dat: the game's texts in six languages, one entry a line.

Line: index, then the six texts in the order of the flags (English, French,
German, Spanish, Italian, Dutch), joined by commas; Latin-1 bytes, upper case,
no commas, no empty text. Limits are the widths of the places the texts are
shown in (see LIMITS).
"""
import os

LANGUAGES = ["ENGLISH", "FRAN\u00c7AIS", "DEUTSCH", "ESPA\u00d1OL", "ITALIANO", "NEDERLANDS"]

TEXTS = [
    # 0: never shown; the language's own name
    LANGUAGES,
    # 1-5: main menu
    ["ONE PLAYER", "UN JOUEUR", "EIN SPIELER", "UN JUGADOR", "UN GIOCATORE", "EEN SPELER"],
    ["TWO PLAYERS", "DEUX JOUEURS", "ZWEI SPIELER", "DOS JUGADORES", "DUE GIOCATORI", "TWEE SPELERS"],
    ["LEVEL EDITOR", "\u00c9DITEUR DE NIVEAUX", "LEVEL-EDITOR", "EDITOR DE NIVELES", "EDITOR DI LIVELLI", "LEVELBEWERKER"],
    ["LANGUAGE", "LANGUE", "SPRACHE", "IDIOMA", "LINGUA", "TAAL"],
    ["QUIT", "QUITTER", "BEENDEN", "SALIR", "ESCI", "STOPPEN"],
    # 6-12: never shown
    ["SCORE", "SCORE", "PUNKTE", "PUNTOS", "PUNTI", "SCORE"],
    ["LIVES", "VIES", "LEBEN", "VIDAS", "VITE", "LEVENS"],
    ["READY", "PR\u00caT", "BEREIT", "LISTO", "PRONTO", "KLAAR"],
    ["PAUSE", "PAUSE", "PAUSE", "PAUSA", "PAUSA", "PAUZE"],
    ["PLAYER ONE", "JOUEUR UN", "SPIELER EINS", "JUGADOR UNO", "GIOCATORE UNO", "SPELER EEN"],
    ["PLAYER TWO", "JOUEUR DEUX", "SPIELER ZWEI", "JUGADOR DOS", "GIOCATORE DUE", "SPELER TWEE"],
    ["HIGH SCORE", "MEILLEUR SCORE", "BESTWERT", "R\u00c9CORD", "RECORD", "HOOGSTE SCORE"],
    # 13: bonus level popup, 14: level popup prefix
    ["BONUS LEVEL!", "NIVEAU BONUS!", "BONUSSTUFE!", "NIVEL EXTRA!", "LIVELLO BONUS!", "BONUSLEVEL!"],
    ["LEVEL", "NIVEAU", "STUFE", "NIVEL", "LIVELLO", "LEVEL"],
    # 15-21: never shown
    ["WELL DONE", "BRAVO", "GUT GEMACHT", "BIEN HECHO", "BEN FATTO", "GOED GEDAAN"],
    ["TRY AGAIN", "ENCORE", "NOCHMAL", "OTRA VEZ", "RIPROVA", "NOG EENS"],
    ["PRESS START", "APPUIE SUR START", "START DR\u00dcCKEN", "PULSA START", "PREMI START", "DRUK OP START"],
    ["LOADING", "CHARGEMENT", "LADEN", "CARGANDO", "CARICAMENTO", "LADEN"],
    ["SPEED", "VITESSE", "TEMPO", "VELOCIDAD", "VELOCIT\u00c0", "SNELHEID"],
    ["HURRY UP!", "VITE!", "SCHNELL!", "\u00a1DEPRISA!", "PRESTO!", "SNEL!"],
    ["EXTRA LIFE", "VIE EN PLUS", "EXTRALEBEN", "VIDA EXTRA", "VITA EXTRA", "EXTRA LEVEN"],
    # 22: game over popup
    ["GAME OVER", "PARTIE FINIE", "SPIEL AUS", "FIN DEL JUEGO", "FINE PARTITA", "SPEL VOORBIJ"],
    # 23: never shown
    ["CONTINUE", "CONTINUER", "WEITER", "CONTINUAR", "CONTINUA", "VERDER"],
    # 24: editor level-number button, 25 tiles, 26 food, 27 entities,
    # 28 exit, 29 test play, 30 save, 31 tile kinds, 32 clear, 33 copy, 34 paste, 35 time
    ["LEVEL", "NIVEAU", "STUFE", "NIVEL", "LIVELLO", "LEVEL"],
    ["TILES", "DALLES", "KACHELN", "SUELO", "PIASTRE", "TEGELS"],
    ["FOOD", "BOUFFE", "ESSEN", "COMIDA", "CIBO", "ETEN"],
    ["GERMS", "GERMES", "KEIME", "BICHOS", "GERMI", "KIEMEN"],
    ["EXIT", "SORTIR", "ENDE", "SALIR", "ESCI", "AFSLUITEN"],
    ["TEST PLAY", "ESSAYER", "TESTEN", "PROBAR", "PROVA", "TESTEN"],
    ["SAVE", "SAUVER", "SPEICHERN", "GUARDAR", "SALVA", "OPSLAAN"],
    ["KINDS", "TYPES", "ARTEN", "TIPOS", "TIPI", "SOORTEN"],
    ["CLEAR", "EFFACER", "LEEREN", "BORRAR", "CANCELLA", "WISSEN"],
    ["COPY", "COPIER", "KOPIEREN", "COPIAR", "COPIA", "KOPI\u00cbREN"],
    ["PASTE", "COLLER", "EINF\u00dcGEN", "PEGAR", "INCOLLA", "PLAKKEN"],
    ["TIME", "TEMPS", "ZEIT", "TIEMPO", "TEMPO", "TIJD"],
    # 36-40: never shown
    ["BONUS", "BONUS", "BONUS", "PREMIO", "PREMIO", "BONUS"],
    ["PLAYER", "JOUEUR", "SPIELER", "JUGADOR", "GIOCATORE", "SPELER"],
    ["GERM", "GERME", "KEIM", "BICHO", "GERME", "KIEM"],
    ["START", "D\u00c9PART", "START", "SALIDA", "PARTENZA", "START"],
    ["WALL", "MUR", "WAND", "MURO", "MURO", "MUUR"],
    # 41: food order button
    ["ORDER", "ORDRE", "FOLGE", "ORDEN", "ORDINE", "ORDE"],
]

# Widest text (in characters) each shown entry may have: menu items in the
# 8-px font across 320 px, popups at the 16-px pitch of font 0 across 320 px
# (entry 14 gets " 07" added), editor labels in the 6-px font 4 across their
# button (46, 73 or 123 px).
LIMITS = {1: 40, 2: 40, 3: 40, 4: 40, 5: 40, 13: 20, 14: 17, 22: 20,
          24: 20, 25: 7, 26: 7, 27: 7, 28: 12, 29: 12, 30: 12, 31: 7,
          32: 12, 33: 12, 34: 12, 35: 20, 41: 7}


def encoded():
    out = bytearray()
    for k, texts in enumerate(TEXTS):
        assert len(texts) == 6
        for t in texts:
            assert t and "," not in t and t.strip() == t, (k, t)
            assert len(t) <= LIMITS.get(k, 40), (k, t)
        out += (str(k) + "," + ",".join(texts) + "\n").encode("latin-1")
    return bytes(out)


def build(root):
    with open(os.path.join(root, "lang.dat"), "wb") as f:
        f.write(encoded())
