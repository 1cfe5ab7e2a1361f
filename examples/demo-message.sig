-----BEGIN TAMREL SIGNED MESSAGE-----
The demo key ring holds two keys.

Demo Signer
-----BEGIN TMRSIG30 -0000DE02
a--GUwOshHrpPfXj2qv5WaWNiEM2ZxbCgGyIWVUvqDAkBB1WfVZ7NE++
-----END TAMREL SIGNATURE-----
