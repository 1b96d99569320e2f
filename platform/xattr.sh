#!/bin/sh
# Stand-in for the system's xattr, for "xattr -dr com.apple.quarantine PATH".
# This platform marks no downloaded file with a quarantine attribute, so
# there is nothing to remove: the stand-in does nothing and succeeds.
exit 0
