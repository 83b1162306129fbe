printf "an earlier plot\\n" > ferund.agr
