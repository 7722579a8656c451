# Starts Orca as /usr/bin/orca does (checked against Debian 12's orca 43.1), less two steps that
# reach beyond a test's own session: /usr/bin/orca names its process "orca", and it refuses to
# start while `pgrep -u USER -x orca` finds another, so that a test would see, or block, the Orca
# of another session of the same user. Run as a process named python3, this Orca is neither seen
# by those checks nor makes them, and it uses the settings in $XDG_DATA_HOME/orca.
import sys

from orca import orca

manager = orca.getSettingsManager()
if not manager:
    sys.exit("Orca's settings manager did not start")
manager.activate(None, {})
sys.path.insert(0, manager.getPrefsDir())
sys.exit(orca.main())
