# the directory standing in the way is left alone and empty
[ -d ferund.agr ] && [ -z "$(ls -A ferund.agr)" ]
