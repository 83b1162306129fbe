# the link was replaced by a regular file; /dev/full is still the device
[ -f ferund.agr ] && [ ! -L ferund.agr ] && [ -c /dev/full ]
