# a link to a device on which every write fails with "No space left on device"
[ -c /dev/full ] || exit 1
ln -s /dev/full ferund.agr
