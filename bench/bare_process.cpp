// The least a process can be: started, linked and ended, doing nothing. The floor of `show`'s start.
int main()
{
    return 0;
}
