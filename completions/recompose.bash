# bash completion for recompose (placeholder)
