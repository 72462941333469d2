# fish completion for recompose (placeholder)
