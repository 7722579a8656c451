# Copied into a test's private Orca settings folder as orca-customizations.py, which Orca loads
# at start: every utterance passes through Orca's logger "speech" as "SPEECH OUTPUT: ...", and
# this writes each to the file $BRINDEL_ORCA_TRANSCRIPT as soon as it is said, with a line
# "NOTIFICATION SAVED: ..." for each message Orca keeps in its list of notifications. Orca's own
# --debug-file is not flushed as it goes, and loses the last utterances.
import logging
import os

from orca import notification_messages

_transcript = logging.StreamHandler(
    open(os.environ["BRINDEL_ORCA_TRANSCRIPT"], "a", buffering=1, encoding="utf-8"))
_transcript.setFormatter(logging.Formatter("%(message)s"))
logging.getLogger("speech").addHandler(_transcript)

_save_message = notification_messages.saveMessage


def _save_and_write(message):
    _save_message(message)
    _transcript.stream.write("NOTIFICATION SAVED: '%s'\n" % message)


notification_messages.saveMessage = _save_and_write
