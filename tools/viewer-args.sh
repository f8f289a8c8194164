# Sourced by run.sh and screenshot.sh, which start the viewer in its build folder: the viewer's
# arguments, with a relative --atlas, --from or --tiles path made absolute so that it still names the file meant
# from the folder the script was started in. An option's value is the next argument, whatever it
# is, as the viewer takes it. Sets the array viewer_args.
absolute_viewer_args() {
    viewer_args=()
    while [ $# -gt 0 ]; do
        case $1 in
            --atlas | --from | --tiles | --texture-memory | --level | -display | -geometry)
                local option=$1
                viewer_args+=("$1")
                shift
                [ $# -gt 0 ] || break
                case $option:$1 in
                    --atlas:/* | --atlas: | --from:/* | --from: | --tiles:/* | --tiles:)
                        viewer_args+=("$1") ;;
                    --atlas:* | --from:* | --tiles:*) viewer_args+=("$PWD/$1") ;;
                    *) viewer_args+=("$1") ;;
                esac
                shift
                ;;
            *)
                viewer_args+=("$1")
                shift
                ;;
        esac
    done
}

# Fails, printing it, at the first argument that is neither the viewer's option nor GLUT's (nor
# such an option's value); the viewer checks the values.
unknown_viewer_argument() {
    while [ $# -gt 0 ]; do
        case $1 in
            --atlas | --from | --tiles | --texture-memory | --level | -display | -geometry)
                shift 2 || return 0 ;;
            --smooth | --help | -h | --version | -iconic | -direct | -indirect | -gldebug | -sync)
                shift ;;
            *)
                printf '%s' "$1"
                return 1
                ;;
        esac
    done
}
